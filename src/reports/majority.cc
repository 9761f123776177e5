/*
 * Counts, bit by bit, how many reads gave a 1 and keeps what more than half of them gave, while a
 * byte whose reads disagree anywhere is also recorded with every read's value.
 */
#include "reports/majority.h"

#include <stdexcept>

namespace kavor {

MajorityRead VoteOnReads(std::span<const std::vector<uint8_t>> reads, uint32_t first_address) {
  if (!IsVotingReadCount(static_cast<int>(reads.size()))) {
    throw std::invalid_argument("VoteOnReads: an odd count of reads, at least 3");
  }
  // front() needs at least one read, which the count check above ensures.
  const size_t length = reads.front().size();
  for (const auto& read : reads) {
    if (read.size() != length) throw std::invalid_argument("VoteOnReads: reads differ in length");
  }
  MajorityRead result;
  result.bytes.resize(length);
  // 2 of 3 reads, or 3 of 5; an odd count leaves no tie.
  const size_t majority = reads.size() / 2 + 1;
  for (size_t i = 0; i < length; ++i) {
    uint8_t voted = 0;
    uint8_t changed = 0;
    for (int bit = 0; bit < 8; ++bit) {
      const uint8_t mask = static_cast<uint8_t>(1u << bit);
      size_t ones = 0;
      for (const auto& read : reads) ones += (read[i] & mask) != 0;
      if (ones >= majority) voted |= mask;
      // Some reads gave 1 and some 0: 01h, 01h and 03h vote 01h, with 02h changed.
      if (ones != 0 && ones != reads.size()) changed |= mask;
    }
    result.bytes[i] = voted;
    if (changed != 0) {
      UnstableByte unstable{first_address + static_cast<uint32_t>(i), changed, {}};
      for (const auto& read : reads) unstable.values.push_back(read[i]);
      result.unstable.push_back(std::move(unstable));
    }
  }
  return result;
}

}  // namespace kavor
