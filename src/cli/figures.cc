/*
 * Computes the sums of a read's bytes and settles repeated readings into one by a vote on each
 * bit.
 */
#include "cli/figures.h"

#include "reports/majority.h"
#include "reports/sums.h"

namespace kavor::cli {

ReadSums SumsOf(const std::vector<uint8_t>& bytes) {
  return {CheckSumText(CheckSum16(bytes)), Crc32Hex(bytes), Sha1Hex(bytes)};
}

void Majority(const std::vector<std::vector<uint8_t>>& readings, int32_t first, ReadOutcome& read) {
  read.changed.clear();
  read.bytes.clear();
  if (readings.empty()) return;
  // ReadChip ends its loop at a reading cut short, so only the last can be shorter than the first.
  const bool all_whole = readings.back().size() == readings.front().size();
  if (!all_whole || !IsVotingReadCount(static_cast<int>(readings.size()))) {
    read.bytes = readings.back();
    return;
  }
  MajorityRead vote = VoteOnReads(readings, static_cast<uint32_t>(first));
  read.bytes = std::move(vote.bytes);
  read.changed = std::move(vote.unstable);
}

}  // namespace kavor::cli
