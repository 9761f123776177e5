/*
 * Turns the outcome of each gang's run into a verdict per socket, and tallies the verdicts for the
 * exit status and the closing summary. Count puts each socket to WhySocketFailed, whose empty
 * answer is what makes a chip ok. Finish draws on that tally, so it belongs after the last Count.
 */
#include "cli/tray.h"

#include <string>

#include "formats/address_text.h"

namespace kavor::cli {

std::string WhySocketFailed(const RunOutcome& outcome, int socket) {
  const auto count = [](const SocketOutcome& s) {
    return std::to_string(s.comparison.differing) + " bytes";
  };
  // The first reason that applies wins. A stop or a failure of the run is not recorded per socket,
  // so it is given for whichever socket is asked about.
  if (outcome.stopped) return "stopped";
  if (outcome.failure) return *outcome.failure;
  for (const SocketOutcome& s : outcome.blank) {
    if (s.socket == socket && !s.ok()) return "not blank (" + count(s) + ")";
  }
  if (outcome.program && !outcome.program->never_took.empty()) {
    return "the byte at " +
           AddressText(static_cast<uint32_t>(outcome.program->never_took.front())) + " never took";
  }
  for (const SocketOutcome& s : outcome.verify) {
    if (s.socket == socket && !s.ok()) return "differs (" + count(s) + ")";
  }
  if (outcome.read && !outcome.read->changed.empty()) {
    return std::to_string(outcome.read->changed.size()) + " bytes changed between reads";
  }
  // A write whose gang was not blank left every socket unprogrammed.
  if (outcome.command == Command::kWrite && !outcome.program) return "not programmed";
  if (outcome.command == Command::kIdentify && !outcome.found()) {
    return "not found in the lists";
  }
  return "";
}

void Tray::Count(const RunOutcome& outcome) {
  ++summary_.gangs;
  const int sockets = request_.Sockets();
  for (int socket = 1; socket <= sockets; ++socket) {
    std::string why = WhySocketFailed(outcome, socket);
    if (why.empty()) {
      ++summary_.chips_ok;
    } else {
      // The gang count was raised before the loop, so the gangs are numbered from 1 here. In a
      // write to a gang of 4 where socket 3 alone was not blank and no program pass followed,
      // socket 3 gets "not blank" and the other three "not programmed": 4 failed, none ok.
      summary_.failed.push_back({summary_.gangs, socket, std::move(why)});
    }
  }
}

bool Tray::AskForNextGang() {
  io_.err << "Next gang: put the chips in, then Enter (q: stop) " << std::flush;
  std::string answer;
  if (!std::getline(io_.answers, answer)) {
    io_.err << "\n";
    return false;
  }
  // Another answer, such as "x", goes on like Enter.
  return answer.empty() || (answer[0] != 'q' && answer[0] != 'Q');
}

int Tray::Finish(std::optional<int> forced) {
  const int exit_code = forced.value_or(summary_.failed.empty() ? kExitOk : kExitChipFailed);
  if (!request_.tray) return exit_code;
  if (request_.json) {
    ReportTraySummary(summary_, exit_code, io_);
  } else if (!request_.quiet) {
    const int gangs = summary_.gangs;
    io_.out << "Tray: " << gangs << (gangs == 1 ? " gang, " : " gangs, ") << summary_.chips_ok
            << " chips ok, " << summary_.failed.size() << " failed\n";
    for (const FailedChip& chip : summary_.failed) {
      io_.out << "  gang " << chip.gang << " socket " << chip.socket << ": " << chip.why << "\n";
    }
  }
  return exit_code;
}

}  // namespace kavor::cli
