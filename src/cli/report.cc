#include "cli/report.h"

#include <nlohmann/json.hpp>
#include <string>

#include "cli/figures.h"
#include "cli/type_names.h"

namespace kavor::cli {

namespace {

using nlohmann::json;

std::string CommandName(Command command) {
  switch (command) {
    case Command::kTypes:
      return "types";
    case Command::kRead:
      return "read";
    case Command::kBlank:
      return "blank";
    case Command::kVerify:
      return "verify";
    case Command::kWrite:
      return "write";
  }
  return "";
}

std::string RangeText(AddressRange range) {
  return range.first == range.last ? HexText(range.first)
                                   : HexText(range.first) + "-" + HexText(range.last);
}

json SocketsJson(const std::vector<SocketOutcome>& sockets) {
  json list = json::array();
  for (const SocketOutcome& socket : sockets) {
    const SocketFigures f = FiguresOf(socket);
    json ranges = json::array();
    for (const AddressRange& range : f.ranges) ranges.push_back({range.first, range.last});
    list.push_back({{"socket", socket.socket},
                    {"ok", socket.ok()},
                    {"checked", socket.checked},
                    {"differing", f.differing},
                    {"ranges", ranges},
                    {"more_ranges", f.more_ranges},
                    {"bits_unprogrammed", f.bits_unprogrammed},
                    {"bits_not_erased", f.bits_not_erased}});
  }
  return list;
}

// The sockets of a read: socket 1, whose bytes that changed between reads are its differences.
std::vector<SocketOutcome> ReadSockets(const RunOutcome& outcome) {
  SocketOutcome socket;
  socket.checked = outcome.read->completed;
  for (const ChangedBits& changed : outcome.read->changed) {
    socket.differences.push_back({changed.address, 0, 0});
  }
  return {socket};
}

json ReportJson(const RunOutcome& outcome, const Request& request) {
  json report{{"command", CommandName(outcome.command)},
              {"type", outcome.type},
              {"range", {outcome.range.first, outcome.range.last}},
              {"ok", outcome.ok()},
              {"stopped", outcome.stopped}};
  if (outcome.stopped) report["stopped_at"] = outcome.stopped_at;
  if (outcome.failure) report["failure"] = *outcome.failure;
  if (outcome.read) {
    const ReadSums sums = SumsOf(outcome.read->bytes);
    report["sockets"] = SocketsJson(ReadSockets(outcome));
    report["checksum"] = sums.checksum;
    report["crc32"] = sums.crc32;
    report["sha1"] = sums.sha1;
    report["reads"] = outcome.read->reads;
    json changed = json::array();
    for (const ChangedBits& c : outcome.read->changed) {
      changed.push_back({{"address", c.address}, {"bits", HexText(c.bits)}});
    }
    report["changed"] = changed;
    if (request.output) report["output"] = *request.output;
  } else {
    report["sockets"] = SocketsJson(outcome.sockets());
  }
  if (outcome.command == Command::kWrite && !outcome.blank.empty()) {
    report["blank_check"] = SocketsJson(outcome.blank);
  }
  if (outcome.program) {
    const ProgramOutcome& p = outcome.program.value();
    json took_at = json::object();
    for (int n = 1; n <= kMaxTrialPulses; ++n) took_at[std::to_string(n)] = p.took_at[n];
    report["programming"] = {
        {"took_at_pulse", took_at}, {"never_took", p.never_took}, {"seconds", p.seconds}};
  }
  if (outcome.command == Command::kWrite) report["programmed"] = outcome.program.has_value();
  return report;
}

// "3 bytes differ at 10-11, 100 and 2 more ranges", with the bit diagnosis below it.
void SocketText(const SocketOutcome& socket, bool blank_check, std::ostream& out) {
  out << "  socket " << socket.socket << ": ";
  if (!socket.checked) {
    out << "not checked to the end\n";
    return;
  }
  const SocketFigures f = FiguresOf(socket);
  if (f.differing == 0) {
    out << (blank_check ? "blank\n" : "ok\n");
    return;
  }
  out << f.differing << (f.differing == 1 ? " byte " : " bytes ")
      << (blank_check ? "not blank at " : (f.differing == 1 ? "differs at " : "differ at "));
  for (size_t i = 0; i < f.ranges.size(); ++i) out << (i > 0 ? ", " : "") << RangeText(f.ranges[i]);
  if (f.more_ranges > 0) out << " and " << f.more_ranges << " more";
  out << "\n";
  if (f.bits_unprogrammed > 0) {
    out << "    " << f.bits_unprogrammed
        << " bits read 1 where the file has 0: under-programmed (program again, or at Normal "
           "speed)\n";
  }
  if (f.bits_not_erased > 0) {
    out << "    " << f.bits_not_erased << " bits read 0 where "
        << (blank_check ? "a blank chip has 1" : "the file has 1")
        << ": not erased (no pulse can set a bit back to 1; erase the chip)\n";
  }
}

void ReportText(const RunOutcome& outcome, const Request& request, std::ostream& out) {
  out << CommandName(outcome.command) << " " << outcome.type << " " << RangeText(outcome.range);
  if (outcome.command != Command::kRead) out << ", gang of " << request.gang;
  out << ": " << (outcome.ok() ? "ok" : "FAILED") << "\n";
  if (outcome.stopped) {
    out << "  stopped by Ctrl-C before " << HexText(outcome.stopped_at) << "; the card is idle\n";
  }
  if (outcome.failure) out << "  " << *outcome.failure << "\n";
  if (outcome.read) {
    const ReadOutcome& read = outcome.read.value();
    const ReadSums sums = SumsOf(read.bytes);
    out << "  check sum " << sums.checksum << "  crc32 " << sums.crc32 << "  sha1 " << sums.sha1
        << "\n";
    if (read.reads > 1) {
      out << "  " << read.reads << " reads, each bit's majority kept: ";
      if (read.changed.empty()) {
        out << "no bit changed\n";
      } else {
        out << read.changed.size() << " bytes changed between reads (a chip losing its charge?)\n";
        for (size_t i = 0; i < read.changed.size() && i < kListedRanges; ++i) {
          out << "    " << HexText(read.changed[i].address) << ": bits "
              << HexText(read.changed[i].bits) << "\n";
        }
        if (read.changed.size() > kListedRanges) {
          out << "    and " << read.changed.size() - kListedRanges << " more\n";
        }
      }
    }
    if (request.output && !outcome.failure && !outcome.stopped) {
      out << "  written to " << *request.output << "\n";
    }
    return;
  }
  if (!outcome.blank.empty()) {
    if (outcome.command == Command::kWrite) out << " blank check:\n";
    for (const SocketOutcome& socket : outcome.blank) SocketText(socket, true, out);
    if (outcome.command == Command::kWrite && !outcome.program && !outcome.stopped) {
      out << "  nothing programmed: the gang is not blank\n";
    }
  }
  if (outcome.program) {
    const ProgramOutcome& p = outcome.program.value();
    out << " programming: " << p.seconds << " s; bytes that took at trial pulse";
    for (int n = 1; n <= kMaxTrialPulses; ++n) {
      if (p.took_at[n] > 0) out << " " << n << ": " << p.took_at[n];
    }
    out << "\n";
    for (const int32_t address : p.never_took) {
      out << "  the byte at " << HexText(address) << " never took after " << kMaxTrialPulses
          << " trial pulses: programming stopped after it\n";
    }
  }
  if (!outcome.verify.empty()) {
    if (outcome.command == Command::kWrite) out << " verify:\n";
    for (const SocketOutcome& socket : outcome.verify) SocketText(socket, false, out);
  }
}

}  // namespace

void Report(const RunOutcome& outcome, const Request& request, Streams& io) {
  if (request.json) {
    io.out << ReportJson(outcome, request).dump() << "\n" << std::flush;
  } else if (!request.quiet) {
    ReportText(outcome, request, io.out);
    io.out << std::flush;
  }
}

}  // namespace kavor::cli
