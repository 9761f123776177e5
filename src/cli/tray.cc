/*
 * Keeps the tally of a tray over several gangs. Count turns each outcome into one verdict per
 * socket through WhySocketFailed, where an empty text means ok, and Finish derives the summary and
 * exit status from what was counted. Count must therefore run for a gang before Finish.
 */
#include "cli/tray.h"

#include <string>

#include "formats/address_text.h"

namespace kavor::cli {

// The order of the tests decides which reason is given. A stop or a failure applies to the whole
// run and so comes before the checks of single sockets.
std::string WhySocketFailed(const RunOutcome& outcome, int socket) {
  const auto count = [](const SocketOutcome& s) {
    return std::to_string(s.comparison.differing) + " bytes";
  };
  if (outcome.stopped) return "stopped";
  if (outcome.failure) return *outcome.failure;
  for (const SocketOutcome& s : outcome.blank) {
    if (s.socket == socket && !s.ok()) return "not blank (" + count(s) + ")";
  }
  // Charged to every socket of the gang: the sockets are programmed together and the pass ends at
  // the first byte that fails.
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
  return "";
}

void Tray::Count(const RunOutcome& outcome) {
  ++gangs_;
  const int sockets = request_.Sockets();
  // In a write to a gang of 4 where socket 3 alone is not blank, socket 3 fails as "not blank" and
  // the other three as "not programmed", so all four count as failed.
  for (int socket = 1; socket <= sockets; ++socket) {
    const std::string why = WhySocketFailed(outcome, socket);
    if (why.empty()) {
      ++chips_ok_;
    } else {
      failed_.push_back("gang " + std::to_string(gangs_) + " socket " + std::to_string(socket) +
                        ": " + why);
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
  // Just the first character matters, so text that does not begin with q goes on like a plain
  // Enter.
  return answer.empty() || (answer[0] != 'q' && answer[0] != 'Q');
}

int Tray::Finish(std::optional<int> forced) {
  if (request_.tray && !request_.quiet && !request_.json) {
    io_.out << "Tray: " << gangs_ << (gangs_ == 1 ? " gang, " : " gangs, ") << chips_ok_
            << " chips ok, " << failed_.size() << " failed\n";
    for (const std::string& line : failed_) io_.out << "  " << line << "\n";
  }
  if (forced) return *forced;
  return failed_.empty() ? kExitOk : kExitChipFailed;
}

}  // namespace kavor::cli
