#include "sim/chip_table.h"

#include <algorithm>
#include <array>

namespace kavor::sim {

namespace {

using F = Family;
using P = Pinout;

// The figures follow the classic NMOS and CMOS EPROM datasheets (Intel 2716, 2732A, 2764A,
// 27128A, 27256, 27512 and 27C010; the equivalent AMD, Fujitsu, Hitachi and TI parts with
// their own voltages): access times of the slowest speed grade sold; the 2716 and 2732 with
// one 50 ms pulse per byte (45 to 55 ms); the 2764 to 27512 with the 50 ms standard pulse or
// the "intelligent" algorithm of 1 ms pulses until the byte verifies, then a closing pulse;
// the 32-pin 1 Mbit parts with the "quick-pulse" algorithm of 100 us pulses.
constexpr char kSingle[] = "one 50 ms pulse per byte";
constexpr char kIntelligent[] = "1 ms pulses until it verifies, then a closing pulse";
constexpr char kQuick[] = "100 us pulses until it verifies";

// part, size, family, pin-out, Vpp pin, PGM pin, rating, tACC, tOE, nominal pulse,
// algorithm, cell pulse.
constexpr std::array<ChipType, 21> kChips{{
    {"2716", 0x800, F::k2716, P::k2716, 21, 18, 250, 450, 150, 50000, kSingle, 12000},
    {"2716A", 0x800, F::k2716, P::k2716, 21, 18, 125, 450, 150, 50000, kSingle, 12000},
    {"27C16", 0x800, F::k2716, P::k2716, 21, 18, 125, 450, 150, 50000, kSingle, 12000},
    {"2732", 0x1000, F::k2732, P::k2732, 20, 18, 250, 450, 150, 50000, kSingle, 5000},
    {"2732A", 0x1000, F::k2732, P::k2732, 20, 18, 210, 450, 150, 50000, kSingle, 5000},
    {"2732S", 0x1000, F::k2732, P::k2732, 20, 18, 125, 450, 150, 50000, kSingle, 5000},
    {"27C32", 0x1000, F::k2732, P::k2732, 20, 18, 125, 450, 150, 50000, kSingle, 5000},
    {"2764", 0x2000, F::k2764, P::k2764, 1, 27, 210, 450, 150, 50000, kIntelligent, 4000},
    {"2764A", 0x2000, F::k2764, P::k2764, 1, 27, 125, 450, 150, 1000, kIntelligent, 4000},
    {"27C64", 0x2000, F::k2764, P::k2764, 1, 27, 125, 450, 150, 1000, kIntelligent, 4000},
    {"27128", 0x4000, F::k2764, P::k27128, 1, 27, 210, 450, 150, 50000, kIntelligent, 2000},
    {"27128A", 0x4000, F::k2764, P::k27128, 1, 27, 125, 450, 150, 1000, kIntelligent, 2000},
    {"27C128", 0x4000, F::k2764, P::k27128, 1, 27, 125, 450, 150, 1000, kIntelligent, 2000},
    {"27256", 0x8000, F::k27256, P::k27256, 1, 20, 210, 300, 120, 1000, kIntelligent, 1000},
    {"27256A", 0x8000, F::k27256, P::k27256, 1, 20, 125, 300, 120, 1000, kIntelligent, 1000},
    {"27C256", 0x8000, F::k27256, P::k27256, 1, 20, 125, 300, 120, 1000, kIntelligent, 1000},
    {"27512", 0x10000, F::k27512, P::k27512, 22, 20, 210, 300, 120, 1000, kIntelligent, 1000},
    {"27512A", 0x10000, F::k27512, P::k27512, 22, 20, 125, 300, 120, 1000, kIntelligent, 1000},
    {"27C512", 0x10000, F::k27512, P::k27512, 22, 20, 125, 300, 120, 1000, kIntelligent, 1000},
    {"27101", 0x20000, F::k27100, P::k27101, 1, 31, 125, 250, 100, 100, kQuick, 1000},
    {"27100", 0x20000, F::k27100, P::k27100, 1, 31, 125, 250, 100, 100, kQuick, 1000},
}};

}  // namespace

std::span<const ChipType> ChipTable() {
  return kChips;
}

const ChipType* FindChip(std::string_view part) {
  for (const ChipType& chip : kChips) {
    if (chip.part == part) return &chip;
  }
  return nullptr;
}

const ChipType* ChipFor(Pinout pinout, int tenths_v) {
  for (const ChipType& chip : kChips) {
    if (chip.pinout == pinout && chip.rated_tenths_v == tenths_v) return &chip;
  }
  return nullptr;
}

std::string ChipNames() {
  std::string names;
  for (const ChipType& chip : kChips) {
    if (!names.empty()) names += ", ";
    names += chip.part;
  }
  return names;
}

int64_t WorstSettlingNs() {
  int64_t slowest = 0;
  for (const ChipType& chip : kChips) slowest = std::max(slowest, chip.access_ns);
  return slowest + kCounterRippleNs;
}

}  // namespace kavor::sim
