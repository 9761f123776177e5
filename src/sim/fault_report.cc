/*
 * Turns the card's fault tallies, single faults and written images into lines of text for the
 * bench user. A table gives each kind its wording, and small helpers format times, hex values,
 * socket sets and the chip with its detail. The summary and the log line share them, so a fault is
 * worded alike in both. No state is kept between calls.
 */
#include "sim/fault_report.h"

#include <array>
#include <cstdio>

#include "system/path_text.h"

namespace kavor::sim {

namespace {

struct KindText {
  FaultKind kind;
  std::string_view text;
};

// Rows are found by kind, not by position, so their order is free. The array's size is fixed: a
// row too many does not compile, but a row too few leaves a zeroed row with empty text.
constexpr std::array<KindText, kFaultKinds> kTexts{{
    {FaultKind::kOverVoltage, "programming voltage above the chip's rating, chip damaged"},
    {FaultKind::kUnderVoltage, "program state at a voltage below the chip's rating"},
    {FaultKind::kLayoutMismatch,
     "chip enabled under a socket layout not made for it, reads nothing"},
    {FaultKind::kBusConflict, "the card drove the data lines while a chip drove them"},
    {FaultKind::kChipContention, "two enabled chips drove different bytes"},
    {FaultKind::kVppConflict, "VppSwitch and VppIdle both set"},
    {FaultKind::kUnsettledRead, "DataInPort read before the data settled"},
    {FaultKind::kBadPort, "port access outside 390h-398h or at an odd address"},
    {FaultKind::kImageUnreadable, "chip image broken, socket empty"},
    {FaultKind::kImageNotSaved, "programmed byte not written into its image"},
    {FaultKind::kMasterProgrammed, "program pulses on a master, which is kept as it is"},
}};

// Six decimals keep whole microseconds: 2457000 ns gives "0.002457 s".
std::string Seconds(int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f s", static_cast<double>(ns) / 1e9);
  return text;
}

// Pads with zeros up to `digits` but never cuts: 0Fh with two digits gives "0F".
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*XH", digits, value);
  return text;
}

// Bit i stands for socket i + 1, so mask 05h gives "sockets 1, 3".
std::string Sockets(uint8_t mask) {
  std::string list;
  int count = 0;
  for (int i = 0; i < SimCard::kSockets; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    list += (count++ == 0 ? "" : ", ") + std::to_string(i + 1);
  }
  if (count == 0) return "no socket";
  return (count == 1 ? "socket " : "sockets ") + list;
}

// The chip, and what went wrong with a file.
std::string Particulars(const Fault& fault) {
  // Brings its own leading space or colon, so callers append it directly; it is empty when the
  // fault has neither part nor detail.
  std::string text;
  if (!fault.part.empty()) text += " (" + std::string(fault.part) + ")";
  if (!fault.detail.empty()) text += ": " + fault.detail;
  return text;
}

}  // namespace

std::string_view FaultText(FaultKind kind) {
  for (const KindText& row : kTexts) {
    if (row.kind == kind) return row.text;
  }
  return "fault";
}

std::vector<std::string> FaultSummary(const SimCard& card) {
  std::vector<std::string> lines;
  for (const auto& [kind, tally] : card.Tallies()) {
    // Every tally must hold its first fault. Count and sockets come from the tally; time, socket
    // and particulars describe that first fault alone.
    const Fault& first = *tally.first;
    lines.push_back("card fault: " + std::string(FaultText(kind)) + ": " +
                    std::to_string(tally.count) + (tally.count == 1 ? " time, " : " times, ") +
                    Sockets(tally.sockets) + ", first at " + Seconds(first.time_ns) +
                    (first.socket != 0 ? " in socket " + std::to_string(first.socket) : "") +
                    Particulars(first));
  }
  return lines;
}

std::vector<std::string> WrittenLines(const SimCard& card) {
  std::vector<std::string> lines;
  for (const auto& [socket, image] : card.WrittenImages()) {
    lines.push_back("socket " + std::to_string(socket) + ": written to " + Quoted(image.string()));
  }
  return lines;
}

std::string FaultLogLine(const Fault& fault) {
  // Port 0 marks a fault without a port access. Only a write shows its value, as in "out 394 <-
  // 0F".
  const std::string access = fault.port == 0 ? std::string("no port access")
                             : fault.write
                                 ? "out " + Hex(fault.port, 3) + " <- " + Hex(fault.value, 2)
                                 : "in " + Hex(fault.port, 3);
  // Five hex digits hold the 17-bit counter, at most 1FFFF.
  return Seconds(fault.time_ns) + "  " + std::string(FaultText(fault.kind)) + "  socket " +
         std::to_string(fault.socket) + Particulars(fault) + "  " + access +
         "  A=" + Hex(fault.latch_a, 2) + " B=" + Hex(fault.latch_b, 2) +
         " C=" + Hex(fault.latch_c, 2) + " counter=" + Hex(static_cast<unsigned>(fault.counter), 5);
}

}  // namespace kavor::sim
