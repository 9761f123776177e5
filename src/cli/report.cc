/*
 * Turns a finished run into its report, one line of JSON or text for a person, and writes the
 * summary of a tray as JSON. Report picks the stream and the form; both forms read the same
 * outcome, change nothing in it and take the verdict from its ok(). A run with a read is reported
 * by its sums and changed bytes, another by its sockets' comparisons, with the programming between
 * them for a write. The text cuts long lists of differing or changed bytes and says how many more
 * there are.
 */
#include "cli/report.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/command_line.h"
#include "cli/figures.h"
#include "cli/identify_report.h"
#include "cli/tray.h"
#include "cli/type_names.h"
#include "formats/address_text.h"
#include "reports/comparison.h"

namespace kavor::cli {

namespace {

using nlohmann::json;

// A run's differences and changed bytes listed in text before "and N more".
constexpr size_t kListedValues = kKeptDifferences;

// One object per socket. The JSON library makes an object of a list of pairs that begin with a
// string, while the two plain numbers of a range become an array, [first, last]. At most
// kListedRanges ranges are given, and more_ranges says how many were left out.
json SocketsJson(const std::vector<SocketOutcome>& sockets) {
  json list = json::array();
  for (const SocketOutcome& socket : sockets) {
    const SocketComparison& f = socket.comparison;
    json ranges = json::array();
    for (size_t i = 0; i < f.ranges.size() && i < kListedRanges; ++i) {
      ranges.push_back({f.ranges[i].first, f.ranges[i].last});
    }
    // Compared first because size_t is unsigned: with fewer ranges than the limit, a plain
    // subtraction would wrap round to a huge number.
    const size_t more = f.ranges.size() > kListedRanges ? f.ranges.size() - kListedRanges : 0;
    json differences = json::array();
    for (const ByteDifference& d : f.first) {
      differences.push_back({{"address", d.address}, {"read", d.read}, {"expected", d.expected}});
    }
    list.push_back({{"socket", socket.socket},
                    {"ok", socket.ok()},
                    {"checked", socket.checked},
                    {"differing", f.differing},
                    {"ranges", ranges},
                    {"more_ranges", more},
                    {"differences", differences},
                    {"more_differences", f.differing - f.first.size()},
                    {"bits_unprogrammed", f.bits_unprogrammed},
                    {"bits_not_erased", f.bits_not_erased}});
  }
  return list;
}

// The socket of a read: socket 1, whose bytes that changed between reads are its differing
// ones (their values are the read's "changed").
std::vector<SocketOutcome> ReadSockets(const RunOutcome& outcome) {
  // The number keeps its default of 1. outcome.read must be set, as it is where ReportJson calls
  // this. checked follows completed, so a read cut short is never ok.
  SocketOutcome socket;
  socket.checked = outcome.read->completed;
  for (const UnstableByte& changed : outcome.read->changed) {
    CountDifferingAddress(socket.comparison, changed.address);
  }
  return {socket};
}

// verify's and write's lane of the file, --split's: {"lanes": N, "lane": K, "width": W}, or null.
json SplitJson(const Request& request) {
  if (!request.split) return nullptr;
  return {{"lanes", request.split->lanes},
          {"lane", request.split->lane},
          {"width", request.split->width}};
}

// The line that says which lane of the file the chip is: "the file's lane 1 of 2 (--split 2:1)".
void SplitLine(const Request& request, std::ostream& out) {
  if (!request.split) return;
  out << "  the file's " << LaneName(*request.split) << " (--split " << SplitText(*request.split)
      << ")\n";
}

json ReportJson(const RunOutcome& outcome, const Request& request, const Streams& io) {
  // A json value, not nullptr, so that both arms of the conditionals below have one type.
  const json null;
  // The keys that depend on the kind of run begin as null and are filled in below, so a reader
  // finds them in each report. identified must come with lists, as both are dereferenced together.
  json report{{"command", CommandName(outcome.command)},
              {"type", outcome.type},
              {"range", {outcome.range.first, outcome.range.last}},
              {"gang", request.Sockets()},
              {"ok", outcome.ok()},
              {"stopped", outcome.stopped},
              {"stopped_in", outcome.stopped ? json(outcome.stopped_in) : null},
              {"stopped_at", outcome.stopped ? json(outcome.stopped_at) : null},
              {"failure", outcome.failure ? json(*outcome.failure) : null},
              {"output", request.output ? json(*request.output) : null},
              {"reads", null},
              {"checksum", null},
              {"crc32", null},
              {"sha1", null},
              {"changed", null},
              {"blank_check", null},
              {"programmed", null},
              {"programming", null},
              {"real_time", io.real_time ? json(*io.real_time) : null},
              {"file_bytes", outcome.file_bytes ? json(*outcome.file_bytes) : null},
              {"identification",
               outcome.identified ? IdentificationJson(*outcome.identified, *outcome.lists) : null},
              {"split", SplitJson(request)}};
  if (outcome.read) {
    // Taken over the bytes the read holds, whether or not it was completed; the socket's "checked"
    // tells which.
    const ReadSums sums = SumsOf(outcome.read->bytes);
    report["sockets"] = SocketsJson(ReadSockets(outcome));
    report["checksum"] = sums.checksum_value;
    report["crc32"] = sums.crc32_value;
    report["sha1"] = sums.sha1;
    report["reads"] = outcome.read->reads;
    json changed = json::array();
    for (const UnstableByte& c : outcome.read->changed) {
      changed.push_back({{"address", c.address}, {"bits", c.changed_bits}, {"values", c.values}});
    }
    report["changed"] = changed;
  } else {
    // For a write that ended before its verify, sockets() gives the blank check, so the same list
    // appears here and as blank_check below.
    report["sockets"] = SocketsJson(outcome.sockets());
  }
  if (outcome.command == Command::kWrite) {
    report["blank_check"] = SocketsJson(outcome.blank);
    report["programmed"] = outcome.program.has_value();
  }
  if (outcome.program) {
    const ProgramOutcome& p = outcome.program.value();
    json took_at = json::array();
    // Every pulse number gets an entry, also those at which no byte took; the text report leaves
    // these out.
    for (int n = 1; n <= kMaxTrialPulses; ++n) {
      took_at.push_back({{"pulses", n}, {"bytes", p.histogram.took_at(n)}});
    }
    report["programming"] = {{"bytes", p.bytes},
                             {"took_at_pulse", took_at},
                             {"never_took", p.never_took},
                             {"seconds", p.seconds}};
  }
  return report;
}

// A byte as two hex digits and an h: "0Ah".
std::string HexByte(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value);
  return text;
}

// The first differences with their values, then how many more: "0011h: chip FFh, file 7Ah".
void DifferencesText(const SocketComparison& f, bool blank_check, bool all, std::ostream& out) {
  // The text shows at most kListedValues, and with `all` as many as the comparison kept. The rest
  // is counted from differing, not from the list: 40 differing with 16 listed would end in "and 24
  // more". That line can follow with `all` too, then without the hint at the option.
  const size_t listed = all ? f.first.size() : std::min(f.first.size(), kListedValues);
  for (size_t i = 0; i < listed; ++i) {
    const ByteDifference& d = f.first[i];
    out << "    " << AddressText(d.address) << ": chip " << HexByte(d.read);
    if (!blank_check) out << ", file " << HexByte(d.expected);
    out << "\n";
  }
  if (f.differing > listed) {
    out << "    and " << f.differing - listed << " more";
    if (!all) out << " (--all-differences lists them)";
    out << "\n";
  }
}

// "3 bytes differ at 10-11, 100 and 2 more ranges", the first bytes with their values, and
// the bit diagnosis below them.
void SocketText(const SocketOutcome& socket, bool blank_check, bool all, std::ostream& out) {
  out << "  socket " << socket.socket << ": ";
  // Tested before the count: a check cut short may have found no difference yet and must not read
  // as ok.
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
  DifferencesText(f, blank_check, all, out);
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

void ReportText(const RunOutcome& outcome, const Request& request, const Streams& io,
                std::ostream& out) {
  out << CommandName(outcome.command) << " " << outcome.type << " "
      << SpanText(outcome.range.first, outcome.range.last);
  if (!request.ReadsChip()) out << ", gang of " << request.gang;
  // An identify whose read was completed and steady says found or not found; FAILED is kept for
  // one that was stopped, failed or read unsteadily.
  if (outcome.command == Command::kIdentify && !outcome.stopped && !outcome.failure &&
      outcome.read && outcome.read->completed && outcome.read->changed.empty()) {
    out << ": " << (outcome.ok() ? "found" : "not found") << "\n";
  } else {
    out << ": " << (outcome.ok() ? "ok" : "FAILED") << "\n";
  }
  if (outcome.stopped) {
    out << "  stopped by Ctrl-C in the " << outcome.stopped_in << " before "
        << AddressText(static_cast<uint32_t>(outcome.stopped_at)) << "; the card is idle\n";
  }
  if (outcome.failure) out << "  " << *outcome.failure << "\n";
  SplitLine(request, out);
  // The range includes its last address, hence the + 1: 0 to 2047 is 2048 bytes, and a file giving
  // 2000 of them gets this line. A file that gives them all gets none.
  if (outcome.file_bytes &&
      *outcome.file_bytes != static_cast<uint64_t>(outcome.range.last - outcome.range.first + 1)) {
    out << "  the file gives " << *outcome.file_bytes << " of the range's "
        << outcome.range.last - outcome.range.first + 1 << " bytes; the others are FFh\n";
  }
  if (outcome.read) {
    const ReadOutcome& read = outcome.read.value();
    const ReadSums sums = SumsOf(read.bytes);
    out << "  check sum " << sums.checksum << "  crc32 " << sums.crc32 << "  sha1 " << sums.sha1
        << "\n";
    // A single read has no majority to tell of, so nothing is said of it.
    if (read.reads > 1) {
      out << "  " << read.reads << " reads, each bit's majority kept: ";
      if (read.changed.empty()) {
        out << "no bit changed\n";
      } else {
        out << read.changed.size() << " bytes changed between reads (a chip losing its charge?)\n";
        for (size_t i = 0; i < read.changed.size() && i < kListedValues; ++i) {
          const UnstableByte& changed = read.changed[i];
          out << "    " << AddressText(changed.address) << ": " << BitsText(changed.changed_bits)
              << " changed (mask " << HexByte(changed.changed_bits) << "), read as";
          for (const uint8_t value : changed.values) out << " " << HexByte(value);
          out << "\n";
        }
        if (read.changed.size() > kListedValues) {
          out << "    and " << read.changed.size() - kListedValues << " more\n";
        }
      }
    }
    // Left out after a failure or a stop, so that the report does not claim a file was written.
    if (request.output && !outcome.failure && !outcome.stopped) {
      out << "  written to "
          << (*request.output == kStandardOutputName ? "standard output" : *request.output) << "\n";
    }
    if (outcome.identified) IdentificationText(*outcome.identified, *outcome.lists, out);
    // The report of a read ends here, so what follows can take it that there was none.
    return;
  }
  const bool all = request.all_differences;
  if (!outcome.blank.empty()) {
    if (outcome.command == Command::kWrite) out << " blank check:\n";
    // The `true` makes SocketText speak of a blank chip and leave out the expected value.
    for (const SocketOutcome& socket : outcome.blank) SocketText(socket, true, all, out);
    if (outcome.command == Command::kWrite && !outcome.program && !outcome.stopped) {
      out << "  nothing programmed: the gang is not blank\n";
    }
  }
  if (outcome.program) {
    const ProgramOutcome& p = outcome.program.value();
    out << " programming: " << p.seconds << " s; ";
    if (p.histogram.bytes() == 0) {
      out << "no byte was pulsed (the file's bytes of the range are all FFh, as on a blank "
             "chip)\n";
    } else {
      out << "bytes that took at trial pulse";
      // Only the pulses at which bytes took are listed: 2040 at the first and 8 at the third print
      // as " 1: 2040 3: 8".
      for (int n = 1; n <= kMaxTrialPulses; ++n) {
        if (p.histogram.took_at(n) > 0) out << " " << n << ": " << p.histogram.took_at(n);
      }
      out << "\n";
    }
    for (const int32_t address : p.never_took) {
      out << "  the byte at " << AddressText(static_cast<uint32_t>(address)) << " never took after "
          << kMaxTrialPulses << " trial pulses: programming stopped after it\n";
    }
    // An optional without a value is not equal to false, so nothing is said when it is not known
    // whether the scheduling was granted; the JSON has null there.
    if (io.real_time == false) {
      out << "  pulse timing was best-effort: no real-time scheduling was granted (run as root, "
             "or give "
          << io.program << " cap_sys_nice as make install-caps and the package do)\n";
    }
  }
  if (!outcome.verify.empty()) {
    if (outcome.command == Command::kWrite) out << " verify:\n";
    for (const SocketOutcome& socket : outcome.verify) SocketText(socket, false, all, out);
  }
}

}  // namespace

// Bits are numbered from 0, the lowest, and joined with commas and a last "and": 0Bh gives "bits
// 0, 1 and 3", 04h gives "bit 2", and 0 gives "no bit".
std::string BitsText(uint8_t mask) {
  std::vector<int> bits;
  for (int bit = 0; bit < 8; ++bit) {
    if ((mask >> bit) & 1) bits.push_back(bit);
  }
  if (bits.empty()) return "no bit";
  std::string text = bits.size() == 1 ? "bit " : "bits ";
  for (size_t i = 0; i < bits.size(); ++i) {
    if (i > 0) text += i + 1 == bits.size() ? " and " : ", ";
    text += std::to_string(bits[i]);
  }
  return text;
}

// Writes JSON unconditionally, as it is given no request to ask, so the caller decides whether a
// summary is wanted. "ok" comes from the exit status alone, not from the list of failed chips.
void ReportTraySummary(const TraySummary& summary, int exit_code, Streams& io) {
  json failed = json::array();
  for (const FailedChip& chip : summary.failed) {
    failed.push_back({{"gang", chip.gang}, {"socket", chip.socket}, {"why", chip.why}});
  }
  const json report{{"tray",
                     {{"gangs", summary.gangs},
                      {"chips_ok", summary.chips_ok},
                      {"chips_failed", summary.failed.size()},
                      {"failed", failed}}},
                    {"ok", exit_code == kExitOk},
                    {"exit_status", exit_code}};
  io.out << report.dump() << "\n" << std::flush;
}

void Report(const RunOutcome& outcome, const Request& request, Streams& io) {
  // With read's file on standard output, the report goes beside it on standard error.
  std::ostream& out = request.output == kStandardOutputName ? io.err : io.out;
  // JSON goes out even with quiet, which silences only the text. The flush sends each report on at
  // once, so a program reading a pipe need not wait for the next one.
  if (request.json) {
    out << ReportJson(outcome, request, io).dump() << "\n" << std::flush;
  } else if (!request.quiet) {
    ReportText(outcome, request, io, out);
    out << std::flush;
  }
}

}  // namespace kavor::cli
