// Reading a chip several times: each bit is taken as most reads saw it, and the bits that
// changed between reads are listed (a chip losing its charge reads differently each time).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kavor {

// The least count of reads to vote with; the count is odd, so every vote has a majority.
inline constexpr int kLeastReads = 3;

// Whether `reads` is a count that a vote can be taken with: odd and at least kLeastReads.
constexpr bool IsVotingReadCount(int reads) {
  return reads >= kLeastReads && reads % 2 == 1;
}

// An address whose reads did not all agree.
struct UnstableByte {
  uint32_t address = 0;
  uint8_t changed_bits = 0;     // the bits that did not read the same every time
  std::vector<uint8_t> values;  // what each read gave, in the order of the reads
  bool operator==(const UnstableByte&) const = default;
};

struct MajorityRead {
  std::vector<uint8_t> bytes;          // each bit as most reads gave it
  std::vector<UnstableByte> unstable;  // ascending addresses
  bool operator==(const MajorityRead&) const = default;
};

// The vote over `reads`, all of one length, the first byte of each at `first_address`.
// Throws std::invalid_argument when the count is not IsVotingReadCount or the lengths differ.
MajorityRead VoteOnReads(std::span<const std::vector<uint8_t>> reads, uint32_t first_address);

}  // namespace kavor
