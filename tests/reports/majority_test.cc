// The vote over repeated reads: each bit as most reads gave it, and the addresses whose bits
// changed between reads, with what each read gave.
#include "reports/majority.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using Reads = std::vector<std::vector<uint8_t>>;

// Reads of FFh, FEh and FCh vote bit by bit: bit 0 is 1 in one read of three and becomes 0, bit 1
// is 1 in two and stays 1, giving FEh. The mask 03h marks both bits, since neither was the same in
// all reads.
TEST(MajorityTest, EachBitAsMostReadsGaveIt) {
  const struct {
    const char* what;
    // The outer vector holds the reads, the inner ones the bytes of each read.
    Reads reads;
    MajorityRead result;
  } cases[] = {
      {"steady", {{0x12, 0x34}, {0x12, 0x34}, {0x12, 0x34}}, {{0x12, 0x34}, {}}},
      {"one read off in one bit",
       {{0x12, 0x34}, {0x12, 0x35}, {0x12, 0x34}},
       {{0x12, 0x34}, {{0x201, 0x01, {0x34, 0x35, 0x34}}}}},
      {"bits fading one by one: each bit votes on its own",
       {{0xFF}, {0xFE}, {0xFC}},
       {{0xFE}, {{0x200, 0x03, {0xFF, 0xFE, 0xFC}}}}},
      {"every read different: the majority of bits is a value no read gave",
       {{0x03}, {0x05}, {0x06}},
       {{0x07}, {{0x200, 0x07, {0x03, 0x05, 0x06}}}}},
      {"five reads, two off",
       {{0x00, 0xAA}, {0x80, 0xAA}, {0x00, 0xAA}, {0x80, 0xAA}, {0x00, 0xAB}},
       {{0x00, 0xAA},
        {{0x200, 0x80, {0x00, 0x80, 0x00, 0x80, 0x00}},
         {0x201, 0x01, {0xAA, 0xAA, 0xAA, 0xAA, 0xAB}}}}},
      {"empty reads", {{}, {}, {}}, {{}, {}}},
  };
  // 200h is the address of the first byte, so a change at index 1 is reported at 201h.
  for (const auto& c : cases) EXPECT_EQ(VoteOnReads(c.reads, 0x200), c.result) << c.what;
}

// An odd count leaves no bit with a tie, and a single read has nothing to be compared with, so
// voting starts at three.
TEST(MajorityTest, CountsAndLengthsThatCannotVoteAreProgrammingErrors) {
  EXPECT_FALSE(IsVotingReadCount(1));
  EXPECT_FALSE(IsVotingReadCount(2));
  EXPECT_TRUE(IsVotingReadCount(3));
  EXPECT_FALSE(IsVotingReadCount(4));
  EXPECT_TRUE(IsVotingReadCount(5));
  // One, two and four reads fail by their count; the last case has a good count but reads of
  // unequal length.
  const Reads cases[] = {
      {{1}},
      {{1}, {1}},
      {{1}, {1}, {1}, {1}},
      {{1}, {1, 2}, {1}},
  };
  for (const Reads& reads : cases) EXPECT_THROW((void)VoteOnReads(reads, 0), std::invalid_argument);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
