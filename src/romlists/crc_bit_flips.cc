/*
 * Fills the table by walking from the last bit back, each difference made from the one after it;
 * size 0 gives an empty table.
 */
#include "romlists/crc_bit_flips.h"

namespace kavor::romlists {

std::vector<uint32_t> Crc32BitFlipDifferences(uint64_t size) {
  std::vector<uint32_t> differences(size * 8);
  uint32_t difference = kCrc32LastBitFlip;
  for (uint64_t distance = 0; distance < size * 8; ++distance) {
    const BitPlace place = BitAtDistance(size, distance);
    differences[place.address * 8 + place.bit] = difference;
    difference = Crc32FlipOfBitBefore(difference);
  }
  return differences;
}

}  // namespace kavor::romlists
