/*
 * Turns a finished RunOutcome into the run's report and leaves the outcome unchanged. Report picks
 * the form, and ReportJson and ReportText then branch on the same optional parts of the outcome.
 * Results per socket go through SocketsJson or SocketText; for JSON, a read is first recast as a
 * single socket by ReadSockets, so that "sockets" is present for reads too. Both forms take their
 * verdict from outcome.ok().
 */
#include "cli/report.h"

#include <nlohmann/json.hpp>
#include <string>

#include "cli/figures.h"
#include "cli/type_names.h"
#include "formats/address_text.h"
#include "reports/comparison.h"

namespace kavor::cli {

namespace {

using nlohmann::json;

// Addresses go in as numbers, so a range comes out as a pair of decimal values such as [16,17],
// not as hex text.
json SocketsJson(const std::vector<SocketOutcome>& sockets) {
  json list = json::array();
  for (const SocketOutcome& socket : sockets) {
    const SocketComparison& f = socket.comparison;
    json ranges = json::array();
    for (size_t i = 0; i < f.ranges.size() && i < kListedRanges; ++i) {
      ranges.push_back({f.ranges[i].first, f.ranges[i].last});
    }
    // The sizes are unsigned, so subtracting without the test would wrap to a huge number for a
    // socket with few ranges. If kListedRanges were 8, ten ranges would list 8 and give 2 here.
    const size_t more = f.ranges.size() > kListedRanges ? f.ranges.size() - kListedRanges : 0;
    list.push_back({{"socket", socket.socket},
                    {"ok", socket.ok()},
                    {"checked", socket.checked},
                    {"differing", f.differing},
                    {"ranges", ranges},
                    {"more_ranges", more},
                    {"bits_unprogrammed", f.bits_unprogrammed},
                    {"bits_not_erased", f.bits_not_erased}});
  }
  return list;
}

// The socket of a read: socket 1, whose bytes that changed between reads are its differing
// ones.
std::vector<SocketOutcome> ReadSockets(const RunOutcome& outcome) {
  SocketOutcome socket;
  // A read that was stopped leaves checked false, so its socket is not ok even when no byte
  // changed.
  socket.checked = outcome.read->completed;
  for (const UnstableByte& changed : outcome.read->changed) {
    // Just the address is counted here; which bits changed, and the values read, go into the
    // report's "changed" list.
    CountDifferingAddress(socket.comparison, changed.address);
  }
  return {socket};
}

json ReportJson(const RunOutcome& outcome, const Request& request) {
  json report{{"command", CommandName(outcome.command)},
              {"type", outcome.type},
              {"range", {outcome.range.first, outcome.range.last}},
              {"ok", outcome.ok()},
              {"stopped", outcome.stopped}};
  if (outcome.stopped) {
    report["stopped_in"] = outcome.stopped_in;
    report["stopped_at"] = outcome.stopped_at;
  }
  if (outcome.failure) report["failure"] = *outcome.failure;
  if (outcome.read) {
    // The sums cover the bytes as the outcome holds them, which after repeated reads are the
    // majority bytes.
    const ReadSums sums = SumsOf(outcome.read->bytes);
    report["sockets"] = SocketsJson(ReadSockets(outcome));
    report["checksum"] = sums.checksum;
    report["crc32"] = sums.crc32;
    report["sha1"] = sums.sha1;
    report["reads"] = outcome.read->reads;
    json changed = json::array();
    for (const UnstableByte& c : outcome.read->changed) {
      changed.push_back(
          {{"address", c.address}, {"bits", HexText(c.changed_bits)}, {"values", c.values}});
    }
    report["changed"] = changed;
    if (request.output) report["output"] = *request.output;
  } else {
    report["sockets"] = SocketsJson(outcome.sockets());
  }
  // sockets() prefers verify's list, which would hide a write's blank check once the write was
  // verified, so the check gets a key of its own. When the write ended at the blank check, both
  // keys hold the same sockets.
  if (outcome.command == Command::kWrite && !outcome.blank.empty()) {
    report["blank_check"] = SocketsJson(outcome.blank);
  }
  if (outcome.program) {
    const ProgramOutcome& p = outcome.program.value();
    json took_at = json::object();
    // Each pulse count from 1 to kMaxTrialPulses gets a key, zero counts included, so the object
    // keeps the same shape from run to run. The text report leaves the zeros out.
    for (int n = 1; n <= kMaxTrialPulses; ++n) {
      took_at[std::to_string(n)] = p.histogram.took_at(n);
    }
    report["programming"] = {
        {"took_at_pulse", took_at}, {"never_took", p.never_took}, {"seconds", p.seconds}};
  }
  // Given for a write even when false, which tells a write that ended before programming from one
  // that has programming results.
  if (outcome.command == Command::kWrite) report["programmed"] = outcome.program.has_value();
  return report;
}

// "3 bytes differ at 10-11, 100 and 2 more ranges", with the bit diagnosis below it.
void SocketText(const SocketOutcome& socket, bool blank_check, std::ostream& out) {
  out << "  socket " << socket.socket << ": ";
  // The counts of a check that was cut short would cover just part of the range, so they are not
  // printed.
  if (!socket.checked) {
    out << "not checked to the end\n";
    return;
  }
  const SocketComparison& f = socket.comparison;
  if (f.differing == 0) {
    out << (blank_check ? "blank\n" : "ok\n");
    return;
  }
  out << f.differing << (f.differing == 1 ? " byte " : " bytes ")
      << (blank_check ? "not blank at " : (f.differing == 1 ? "differs at " : "differ at "))
      << RangesText(f.ranges) << "\n";
  // The two bit counts point in opposite directions and one socket can have both. With 0Fh in the
  // file and 1Fh read, bit 4 is still 1 and lacks programming; with 1Fh in the file and 0Fh read,
  // bit 4 is 0 and needs an erase.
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
  out << CommandName(outcome.command) << " " << outcome.type << " "
      << SpanText(outcome.range.first, outcome.range.last);
  // A read uses socket 1 whatever the gang option says, so the gang size is left out for it.
  if (outcome.command != Command::kRead) out << ", gang of " << request.gang;
  out << ": " << (outcome.ok() ? "ok" : "FAILED") << "\n";
  if (outcome.stopped) {
    // stopped_at is the first address not done, hence "before".
    out << "  stopped by Ctrl-C in the " << outcome.stopped_in << " before "
        << AddressText(static_cast<uint32_t>(outcome.stopped_at)) << "; the card is idle\n";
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
          const UnstableByte& changed = read.changed[i];
          out << "    " << AddressText(changed.address) << ": bits "
              << HexText(changed.changed_bits) << " changed, read as";
          for (const uint8_t value : changed.values) out << " " << HexText(value);
          out << "\n";
        }
        if (read.changed.size() > kListedRanges) {
          out << "    and " << read.changed.size() - kListedRanges << " more\n";
        }
      }
    }
    // A failure or a stop may mean that the output file was not written, so the line is held back
    // in both cases.
    if (request.output && !outcome.failure && !outcome.stopped) {
      out << "  written to " << *request.output << "\n";
    }
    return;
  }
  if (!outcome.blank.empty()) {
    // Only a write can have both checks in one report, so only a write needs headings to tell them
    // apart.
    if (outcome.command == Command::kWrite) out << " blank check:\n";
    for (const SocketOutcome& socket : outcome.blank) SocketText(socket, true, out);
    // A write stopped during its blank check has no programming result either; testing stopped
    // keeps it from being reported as a gang that is not blank.
    if (outcome.command == Command::kWrite && !outcome.program && !outcome.stopped) {
      out << "  nothing programmed: the gang is not blank\n";
    }
  }
  if (outcome.program) {
    const ProgramOutcome& p = outcome.program.value();
    out << " programming: " << p.seconds << " s; bytes that took at trial pulse";
    for (int n = 1; n <= kMaxTrialPulses; ++n) {
      // Pulse counts at which no byte took are skipped: 2000 bytes at the first pulse and 48 at
      // the third print as " 1: 2000 3: 48".
      if (p.histogram.took_at(n) > 0) out << " " << n << ": " << p.histogram.took_at(n);
    }
    out << "\n";
    for (const int32_t address : p.never_took) {
      out << "  the byte at " << AddressText(static_cast<uint32_t>(address)) << " never took after "
          << kMaxTrialPulses << " trial pulses: programming stopped after it\n";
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
