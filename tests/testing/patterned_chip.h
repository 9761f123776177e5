// A chip whose cells hold a known pattern (scattered bytes, a few FFh among them, whose sums
// are no round numbers), and the check sum a read of it gives: how a benchmark first makes
// sure that it measures real work.
#pragma once

#include <cstdint>

#include "sim/chip.h"
#include "testing/chip_of_type.h"

namespace kavor::testing {

inline uint8_t PatternByte(int32_t address) {
  return static_cast<uint8_t>((static_cast<uint32_t>(address) * 2654435761u) >> 13);
}

// The byte a pattern holds at an address.
using PatternFunction = uint8_t (*)(int32_t address);

// A chip of the type whose every cell holds `byte` of its address.
inline sim::Chip PatternedChip(int type_index, PatternFunction byte = PatternByte) {
  sim::Chip chip = ChipOfType(type_index);
  for (int32_t a = 0; a < chip.size(); ++a) chip.SetCell(a, byte(a));
  return chip;
}

// The sum of the pattern's first `size` bytes, modulo 10000h.
inline int32_t PatternCheckSum(int32_t size, PatternFunction byte = PatternByte) {
  int32_t sum = 0;
  for (int32_t a = 0; a < size; ++a) sum = (sum + byte(a)) & 0xFFFF;
  return sum;
}

}  // namespace kavor::testing
