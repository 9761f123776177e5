/*
 * Turns fault tallies and single faults into lines of text. The line helpers write through a Text
 * into a buffer of fixed size, and two paths share them: AddEndReport and AddFaultLogLine write
 * straight into the caller's buffer, while FaultSummary, WrittenLines and FaultLogLine go through
 * Made, which starts again with a larger string until nothing is cut. The cut flag in Text steers
 * both the retry in Made and the removal of partial lines in AddLine.
 */
#include "sim/fault_report.h"

#include <array>
#include <cstring>

namespace kavor::sim {

namespace {

struct KindText {
  FaultKind kind;
  std::string_view text;
};

// The size is tied to kFaultKinds: a row too many does not compile, but a missing one does. Lookup
// is by the kind in the row, so the order of rows is free.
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

// The sockets of a mask: "socket 1", "sockets 1, 3", "no socket".
void AddSockets(Text& out, uint8_t mask) {
  int count = 0;
  // Bit 0 is socket 1. The bits are counted first because the singular or plural word comes before
  // the list: mask 05h counts 2 and gives "sockets 1, 3".
  for (int i = 0; i < SimCard::kSockets; ++i) count += (mask >> i) & 1;
  if (count == 0) {
    out.Add("no socket");
    return;
  }
  out.Add(count == 1 ? "socket " : "sockets ");
  int listed = 0;
  for (int i = 0; i < SimCard::kSockets; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    if (listed++ > 0) out.Add(", ");
    out.Decimal(i + 1);
  }
}

// The chip, and what went wrong with a file.
void AddParticulars(Text& out, const Fault& fault) {
  if (!fault.part.empty()) out.Add(" (").Add(fault.part).Add(')');
  if (!fault.detail.empty()) out.Add(": ").Add(fault.detail);
}

// A whole line into `out`, or none when it does not fit.
template <typename Line>
void AddLine(Text& out, std::string_view prefix, Line line) {
  const size_t start = out.size();
  out.Add(prefix);
  line(out);
  out.Add('\n');
  // Going back to `start` also clears the cut flag, so a shorter line after this one may still
  // fit.
  if (out.full()) out.Truncate(start);
}

void AddSummaryLine(Text& out, FaultKind kind, const FaultTally& tally) {
  // The tally must already hold its first fault, which is read here without a test.
  const Fault& first = *tally.first;
  out.Add("card fault: ").Add(FaultText(kind)).Add(": ").Decimal(tally.count);
  out.Add(tally.count == 1 ? " time, " : " times, ");
  AddSockets(out, tally.sockets);
  out.Add(", first at ").Seconds(first.time_ns);
  if (first.socket != 0) out.Add(" in socket ").Decimal(first.socket);
  AddParticulars(out, first);
}

void AddWrittenLine(Text& out, int socket, const std::filesystem::path& image) {
  out.Add("socket ").Decimal(socket).Add(": written to ").Quoted(image.native());
}

// A line made into a buffer that grows until it holds it.
template <typename Line>
std::string Made(Line line) {
  // `line` may run several times, with 256, 1024, 4096 characters and so on, so it must write the
  // same text each time and change nothing else. A text of exactly 256 characters fits at once, as
  // the flag is set only when something is lost.
  std::string text(256, '\0');
  for (;;) {
    Text out(text.data(), text.size());
    line(out);
    if (!out.full()) {
      text.resize(out.size());
      return text;
    }
    text.resize(text.size() * 4);
  }
}

}  // namespace

Text& Text::Add(std::string_view text) noexcept {
  // length_ never passes capacity_, so this cannot wrap below zero. Once the buffer is full,
  // further text only sets the flag.
  const size_t room = capacity_ - length_;
  const size_t n = text.size() <= room ? text.size() : room;
  if (n > 0) std::memcpy(buffer_ + length_, text.data(), n);
  length_ += n;
  if (n < text.size()) cut_ = true;
  return *this;
}

Text& Text::Decimal(int64_t value) noexcept {
  char digits[24];
  size_t n = 0;
  // Negated as unsigned, because the lowest int64_t has no positive counterpart in its own type.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    // Digits come out lowest first, so they fill the array from its end: -42 puts '2' at index 23,
    // '4' at 22 and '-' at 21.
    digits[sizeof digits - 1 - n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[sizeof digits - 1 - n++] = '-';
  return Add(std::string_view(digits + sizeof digits - n, n));
}

Text& Text::Hex(uint32_t value, int digits) noexcept {
  constexpr char kDigits[] = "0123456789ABCDEF";
  char text[8];
  int n = 0;
  // `digits` must not exceed 8, the size of `text`. It pads but never shortens: 5 with two digits
  // gives "05", 1234h with two gives "1234".
  do {
    text[sizeof text - 1 - n++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0 || n < digits);
  return Add(std::string_view(text + sizeof text - n, static_cast<size_t>(n)));
}

Text& Text::Seconds(int64_t ns) noexcept {
  // Rounds to the nearest microsecond, for times that are not negative: 2,456,500 ns becomes 2457
  // us and prints as "0.002457 s".
  const int64_t us = (ns + 500) / 1000;
  Decimal(us / 1'000'000).Add('.');
  char fraction[6];
  int64_t rest = us % 1'000'000;
  // Filled from the right over all six places, which keeps the leading zeros of the fraction.
  for (int i = 5; i >= 0; --i, rest /= 10) fraction[i] = static_cast<char>('0' + rest % 10);
  return Add(std::string_view(fraction, sizeof fraction)).Add(" s");
}

std::string_view FaultText(FaultKind kind) {
  for (const KindText& row : kTexts) {
    if (row.kind == kind) return row.text;
  }
  return "fault";
}

void AddEndReport(Text& out, std::string_view prefix, const SimCard& card) noexcept {
  card.ForEachTally([&](FaultKind kind, const FaultTally& tally) {
    AddLine(out, prefix, [&](Text& line) { AddSummaryLine(line, kind, tally); });
  });
  card.ForEachWrittenImage([&](int socket, const std::filesystem::path& image) {
    AddLine(out, prefix, [&](Text& line) { AddWrittenLine(line, socket, image); });
  });
}

void AddFaultLogLine(Text& out, const Fault& fault) noexcept {
  out.Seconds(fault.time_ns).Add("  ").Add(FaultText(fault.kind)).Add("  socket ");
  out.Decimal(fault.socket);
  AddParticulars(out, fault);
  out.Add("  ");
  // Port 0 marks a fault without a port access, so value and direction are not printed.
  if (fault.port == 0) {
    out.Add("no port access");
  } else if (fault.write) {
    out.Add("out ").Hex(fault.port, 3).Add("H <- ").Hex(fault.value, 2).Add('H');
  } else {
    out.Add("in ").Hex(fault.port, 3).Add('H');
  }
  out.Add("  A=").Hex(fault.latch_a, 2).Add("H B=").Hex(fault.latch_b, 2);
  out.Add("H C=").Hex(fault.latch_c, 2).Add("H counter=");
  // Five digits hold the last address of the largest part in the chip table, 1FFFFh.
  out.Hex(static_cast<uint32_t>(fault.counter), 5).Add('H');
}

std::vector<std::string> FaultSummary(const SimCard& card) {
  std::vector<std::string> lines;
  for (const auto& entry : card.Tallies()) {
    lines.push_back(Made([&](Text& out) { AddSummaryLine(out, entry.first, entry.second); }));
  }
  return lines;
}

std::vector<std::string> WrittenLines(const SimCard& card) {
  std::vector<std::string> lines;
  for (const auto& entry : card.WrittenImages()) {
    lines.push_back(Made([&](Text& out) { AddWrittenLine(out, entry.first, entry.second); }));
  }
  return lines;
}

std::string FaultLogLine(const Fault& fault) {
  return Made([&](Text& out) { AddFaultLogLine(out, fault); });
}

}  // namespace kavor::sim
