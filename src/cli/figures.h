// The figures of the reports, from the report computations: per socket the differing count,
// the merged ranges and the bit diagnosis; a read's sums; the majority of repeated reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/outcome.h"

namespace kavor::cli {

// At most this many differing ranges are listed; the rest are counted.
inline constexpr size_t kListedRanges = 8;

struct SocketFigures {
  int64_t differing = 0;
  std::vector<AddressRange> ranges;  // the first kListedRanges, merged
  int64_t more_ranges = 0;           // how many more there are
  int64_t bits_unprogrammed = 0;     // read 1 where the file has 0
  int64_t bits_not_erased = 0;       // read 0 where the file has 1
};
SocketFigures FiguresOf(const SocketOutcome& socket);

// The 16-bit check sum the screens show (four hex digits), CRC-32 and SHA-1, in hex.
struct ReadSums {
  std::string checksum;
  std::string crc32;
  std::string sha1;
};
ReadSums SumsOf(const std::vector<uint8_t>& bytes);

// The majority of each bit over `readings` (each of the range, the last perhaps shorter
// when a stop ended it) into read.bytes, and the addresses whose bits changed.
void Majority(const std::vector<std::vector<uint8_t>>& readings, int32_t first, ReadOutcome& read);

}  // namespace kavor::cli
