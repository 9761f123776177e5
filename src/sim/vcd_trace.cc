/*
 * Turns snapshots of the card's lines into a value change dump, the text format that waveform
 * viewers read. The constructor writes the declarations, so they precede the changes. Lines then
 * compares each snapshot with the one before and writes just the differences under a time stamp. A
 * change names its variable by the identifier code declared for it, so the two parts must agree on
 * the codes.
 */
#include "sim/vcd_trace.h"

#include <array>
#include <string>

namespace kavor::sim {

namespace {

// One variable of the dump: its kind, width, identifier code and name.
struct Variable {
  const char* kind;
  int width;
  const char* code;
  const char* name;
};

// Lines finds the chip enables by position, so ce1_n must stay at index 3 with the other seven
// after it; it repeats the other codes as literals.
constexpr std::array<Variable, 15> kVariables{{
    {"real", 64, "v", "vpp"},
    {"wire", 1, "s", "vpp_switch"},
    {"wire", 1, "6", "vcc6"},
    {"wire", 1, "1", "ce1_n"},
    {"wire", 1, "2", "ce2_n"},
    {"wire", 1, "3", "ce3_n"},
    {"wire", 1, "4", "ce4_n"},
    {"wire", 1, "5", "ce5_n"},
    {"wire", 1, "7", "ce6_n"},
    {"wire", 1, "8", "ce7_n"},
    {"wire", 1, "9", "ce8_n"},
    {"wire", 1, "o", "oe_n"},
    {"wire", 1, "p", "pgm_n"},
    {"wire", 1, "d", "drive_n"},
    {"wire", 8, "D", "data"},
}};
constexpr Variable kCounter{"wire", 17, "A", "counter"};
constexpr int kChipEnables = 8;

std::string Binary(uint32_t value, int width) {
  std::string bits(1, 'b');
  for (int bit = width - 1; bit >= 0; --bit) bits.push_back((value >> bit) & 1 ? '1' : '0');
  return bits;
}

void Bit(std::ostream& out, bool high, const char* code) {
  out << (high ? '1' : '0') << code << '\n';
}

}  // namespace

VcdTrace::VcdTrace(std::ostream& out) : out_(out) {
  out_ << "$version KAVOR simulated card $end\n$timescale 1 ns $end\n$scope module card $end\n";
  for (const Variable& variable : kVariables) {
    // Testing for a wire keeps the bit range off the 64-bit real.
    out_ << "$var " << variable.kind << ' ' << variable.width << ' ' << variable.code << ' '
         << variable.name << (variable.width > 1 && variable.kind[0] == 'w' ? " [7:0]" : "")
         << " $end\n";
  }
  out_ << "$var " << kCounter.kind << ' ' << kCounter.width << ' ' << kCounter.code << ' '
       << kCounter.name << " [16:0] $end\n";
  out_ << "$upscope $end\n$enddefinitions $end\n";
}

void VcdTrace::Lines(int64_t time_ns, const CardLines& lines) {
  // With no previous snapshot every test below passes, so the first call writes all the variables.
  const CardLines* last = last_ ? &*last_ : nullptr;
  bool stamped = false;
  // Each change under the moment's time stamp, written once per moment.
  const auto change = [&]() -> std::ostream& {
    // A second call for the same time adds its changes under the stamp already written.
    if (!stamped && time_ns != last_time_ns_) out_ << '#' << time_ns << '\n';
    stamped = true;
    return out_;
  };
  if (!last || last->vpp_tenths_v != lines.vpp_tenths_v) {
    // Integer arithmetic gives the decimal: 125 tenths becomes r12.5.
    change() << 'r' << lines.vpp_tenths_v / 10 << '.' << lines.vpp_tenths_v % 10 << " v\n";
  }
  if (!last || last->vpp_switch != lines.vpp_switch) Bit(change(), lines.vpp_switch, "s");
  if (!last || last->vcc6 != lines.vcc6) Bit(change(), lines.vcc6, "6");
  for (int socket = 0; socket < kChipEnables; ++socket) {
    const bool high = (lines.chip_enables >> socket) & 1;
    if (!last || ((last->chip_enables >> socket) & 1) != high) {
      Bit(change(), high, kVariables[static_cast<size_t>(3 + socket)].code);
    }
  }
  // The _n variables show pin levels, so oe_low is inverted here, while the chip_enables bits
  // above are levels already.
  if (!last || last->oe_low != lines.oe_low) Bit(change(), !lines.oe_low, "o");
  if (!last || last->pgm_low != lines.pgm_low) Bit(change(), !lines.pgm_low, "p");
  if (!last || last->data_driven != lines.data_driven) Bit(change(), !lines.data_driven, "d");
  if (!last || last->data != lines.data) change() << Binary(lines.data, 8) << " D\n";
  if (!last || last->counter != lines.counter) {
    change() << Binary(static_cast<uint32_t>(lines.counter), 17) << " A\n";
  }
  if (stamped) last_time_ns_ = time_ns;
  last_ = lines;
}

}  // namespace kavor::sim
