// The figures of a read's report, from the report computations: the sums, and the vote over
// repeated reads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/outcome.h"

namespace kavor::cli {

// The 16-bit check sum the screens show (four hex digits), CRC-32 and SHA-1, in hex, and the
// first two as the numbers the JSON gives.
struct ReadSums {
  std::string checksum;
  std::string crc32;
  std::string sha1;
  uint16_t checksum_value = 0;
  uint32_t crc32_value = 0;
};
ReadSums SumsOf(std::span<const uint8_t> bytes);

// What `readings` of the range from `first` give: with one reading its bytes, with more each
// bit's majority and the addresses whose bits changed; a reading that a stop cut short gives
// its bytes alone, without a vote.
void Majority(const std::vector<std::vector<uint8_t>>& readings, int32_t first, ReadOutcome& read);

}  // namespace kavor::cli
