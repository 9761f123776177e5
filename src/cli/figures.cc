/*
 * Gives a read's report its sums and its settled bytes, leaving the arithmetic to the report
 * computations.
 */
#include "cli/figures.h"

#include "reports/majority.h"
#include "reports/sums.h"

namespace kavor::cli {

ReadSums SumsOf(std::span<const uint8_t> bytes) {
  const uint16_t checksum = CheckSum16(bytes);
  const uint32_t crc = Crc32Of(bytes);
  return {CheckSumText(checksum), Crc32Text(crc), Sha1Hex(bytes), checksum, crc};
}

void Majority(const std::vector<std::vector<uint8_t>>& readings, int32_t first, ReadOutcome& read) {
  read.changed.clear();
  read.bytes.clear();
  if (readings.empty()) return;
  // Compares just the last reading's length with the first's, so earlier readings must be whole. A
  // short last reading, or a count that has no vote, hands on the last reading with no changed
  // addresses.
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
