// A read matched against lists made from the test's own bytes: the whole read, smaller ROMs
// in a larger chip (repeated, beside blank, banked), the lanes of 16-bit and 32-bit boards,
// and what is never matched (a differing SHA-1, blank parts, parts below the smallest size,
// parts inside a larger match).
#include "romlists/identify.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "identify/identify_fixture.h"

namespace kavor::romlists {
namespace {
namespace KAVOR_UNITY_ID {

using namespace identify_testing;

// Each has its own seed, so one ROM turns up in another's bytes only where a test builds it so.
const Bytes kA = RandomBytes(0x2000, 1);  // 2764s
const Bytes kB = RandomBytes(0x2000, 2);
const Bytes kC = RandomBytes(0x1000, 3);  // 2732s
const Bytes kD = RandomBytes(0x1000, 4);
const Bytes kE = RandomBytes(0x800, 5);   // a 2716
const Bytes kW = RandomBytes(0x4000, 6);  // a 27128
const Bytes kOther = RandomBytes(0x2000, 7);

// The size must not exceed that of the bytes, or the end iterator would lie past them.
Bytes FirstOf(const Bytes& bytes, size_t size) {
  return Bytes(bytes.begin(), bytes.begin() + size);
}

// Reads of 4000h bytes hold two blocks of 2000h, four of 1000h or eight of 800h, which gives the
// repeat counts: kE eight times, or kE joined to itself, 1000h long, four times. Of matches that
// cover the same bytes the larger is expected alone, so A-low and B-low are listed but appear in
// no result.
TEST(IdentifyTest, FindsTheWholeReadAndSmallerRomsInALargerChip) {
  // The smallest part is 100h bytes: a ROM of 80h is not found as a quarter of a 200h read, yet 3
  // bytes are found as a whole read, which has no such limit. Parts come from halving the read,
  // not from powers of two: 300h halves to 180h, hence 0-17F.
  const std::vector<MatchCase> cases = {
      {"the whole read", kW, {{"W", kW}, {"A", kA}}, {"W whole, by SHA-1"}},
      {"a 2764 twice in a 27128, its first half listed too",
       Joined({kA, kA}),
       {{"A", kA}, {"A-low", FirstOf(kA, 0x1000)}},
       {"A 0-1FFF repeated 2 times, by SHA-1"}},
      {"a 2716 eight times in a 27128",
       Joined({kE, kE, kE, kE, kE, kE, kE, kE}),
       {{"E", kE}},
       {"E 0-7FF repeated 8 times, by SHA-1"}},
      {"a 2716 eight times, the 2732 of it twice listed too",
       Joined({kE, kE, kE, kE, kE, kE, kE, kE}),
       {{"E", kE}, {"EE", Joined({kE, kE})}},
       {"EE 0-FFF repeated 4 times, by SHA-1"}},
      {"a whole match hides the repeated ROM inside it",
       Joined({kA, kA}),
       {{"A", kA}, {"AA", Joined({kA, kA})}},
       {"AA whole, by SHA-1"}},
      {"in the low half, the rest blank",
       Joined({kA, Blank(0x2000)}),
       {{"A", kA}},
       {"A at 0-1FFF, the rest blank, by SHA-1"}},
      {"in the high half, the rest blank",
       Joined({Blank(0x2000), kA}),
       {{"A", kA}},
       {"A at 2000-3FFF, the rest blank, by SHA-1"}},
      {"in the second quarter, the rest blank",
       Joined({Blank(0x1000), kC, Blank(0x2000)}),
       {{"C", kC}},
       {"C at 1000-1FFF, the rest blank, by SHA-1"}},
      {"two ROMs banked",
       Joined({kA, kB}),
       {{"A", kA}, {"B", kB}},
       {"A at 0-1FFF, by SHA-1", "B at 2000-3FFF, by SHA-1"}},
      {"banked ROMs of two sizes, larger first, a part of one listed too",
       Joined({kC, kD, kB}),
       {{"C", kC}, {"D", kD}, {"B", kB}, {"B-low", FirstOf(kB, 0x1000)}},
       {"B at 2000-3FFF, by SHA-1", "C at 0-FFF, by SHA-1", "D at 1000-1FFF, by SHA-1"}},
      {"one ROM, the rest other bytes",
       Joined({kOther, kA}),
       {{"A", kA}},
       {"A at 2000-3FFF, by SHA-1"}},
      {"a ROM at the smallest part size, 256 bytes",
       Joined({Blank(0x300), FirstOf(kE, 0x100)}),
       {{"P", FirstOf(kE, 0x100)}},
       {"P at 300-3FF, the rest blank, by SHA-1"}},
      {"below the smallest part size nothing",
       Joined({FirstOf(kE, 0x80), Blank(0x180)}),
       {{"P", FirstOf(kE, 0x80)}},
       {}},
      {"a read of 3 x 256 bytes has halves of 384",
       Joined({FirstOf(kE, 0x180), Blank(0x180)}),
       {{"P", FirstOf(kE, 0x180)}},
       {"P at 0-17F, the rest blank, by SHA-1"}},
      {"a read of 3 bytes whole", FirstOf(kE, 3), {{"T", FirstOf(kE, 3)}}, {"T whole, by SHA-1"}},
      {"an empty read", {}, {{"A", kA}}, {}},
  };
  // The lines are compared in order too: B at 2000h must come before the smaller C at 0, and C
  // before D by address.
  ExpectMatches(cases);
}

TEST(IdentifyTest, FindsTheLanesOfJoinedChips) {
  const Bytes even = RandomBytes(0x2000, 11), odd = RandomBytes(0x2000, 12);
  // Four chips of 1000h join to 4000h bytes, the same read size as two of 2000h, so the number of
  // lanes cannot be told from the size of the read.
  const std::vector<Bytes> four = {RandomBytes(0x1000, 13), RandomBytes(0x1000, 14),
                                   RandomBytes(0x1000, 15), RandomBytes(0x1000, 16)};
  const Bytes low = RandomBytes(0x2000, 17), high = RandomBytes(0x2000, 18);
  // With byte lanes, byte i of chip k lies at 2i + k, or 4i + k for four chips. With word lanes,
  // bytes 0 and 1 come from low, 2 and 3 from high, and so on. In that last case even is listed
  // but not in the read, and must not appear.
  const std::vector<MatchCase> cases = {
      {"even and odd bytes",
       Interleaved({even, odd}),
       {{"even", even}, {"odd", odd}},
       {"even lane 0 of 2 bytes, by SHA-1", "odd lane 1 of 2 bytes, by SHA-1"}},
      {"the odd lane alone listed",
       Interleaved({even, odd}),
       {{"odd", odd}},
       {"odd lane 1 of 2 bytes, by SHA-1"}},
      {"a blank lane beside a listed one",
       Interleaved({even, Blank(0x2000)}),
       {{"even", even}, {"blank", Blank(0x2000)}},
       {"even lane 0 of 2 bytes, by SHA-1"}},
      {"four byte lanes",
       Interleaved(four),
       {{"L0", four[0]}, {"L1", four[1]}, {"L2", four[2]}, {"L3", four[3]}},
       {"L0 lane 0 of 4 bytes, by SHA-1", "L1 lane 1 of 4 bytes, by SHA-1",
        "L2 lane 2 of 4 bytes, by SHA-1", "L3 lane 3 of 4 bytes, by SHA-1"}},
      {"two word lanes of a 32-bit board",
       Interleaved({low, high}, 2),
       {{"low", low}, {"high", high}, {"even", even}},
       {"low lane 0 of 2 words, by SHA-1", "high lane 1 of 2 words, by SHA-1"}},
  };
  ExpectMatches(cases);
}

TEST(IdentifyTest, WeighsTheSha1AndMatchesNothingBlank) {
  // A real digest, but of other bytes than the ROMs it is listed for below.
  Sha1 other_sha1 = NettleSha1(kOther);
  // The blank ROMs listed without a SHA-1 have sizes and CRC-32s that do fit the read, so only a
  // rule against blank bytes can keep them out.
  const std::vector<MatchCase> cases = {
      {"a list without the SHA-1", kW, {{"W", kW, false}}, {"W whole, by CRC-32 alone"}},
      {"a lane without the SHA-1",
       Interleaved({kA, kB}),
       {{"A", kA, false}},
       {"A lane 0 of 2 bytes, by CRC-32 alone"}},
      {"an unrelated read",
       kOther,
       {{"W", kW}, {"A", kA}, {"B", kB}, {"C", kC}, {"E", kE}, {"W'", kW, false}},
       {}},
      {"an all-FFh read and blank ROMs of every size",
       Blank(0x4000),
       {{"blank", Blank(0x4000)},
        {"blank", Blank(0x4000), false},
        {"half", Blank(0x2000)},
        {"lane", Blank(0x1000), false},
        {"small", Blank(0x100)}},
       {}},
  };
  ExpectMatches(cases);

  // The list's SHA-1 differs from the read's: no match, whether whole, block or lane.
  const std::vector<std::pair<const char*, Bytes>> reads = {
      {"whole", kW}, {"block", Joined({kA, Blank(0x2000)})}, {"lane", Interleaved({kA, kB})}};
  // AddSums is needed here because Add would work out the matching SHA-1. Size and CRC-32 are
  // right, so each read gets as far as the SHA-1: W' in the whole read, A' in the block and the
  // lane.
  for (const auto& [what, read] : reads) {
    Lists lists;
    lists.AddSums("A'", kA.size(), ZlibCrc32(kA), true, other_sha1);
    lists.AddSums("W'", kW.size(), ZlibCrc32(kW), true, other_sha1);
    const RomIndex& index = lists.Finished();
    EXPECT_EQ(Described(Identify(read, index), index), std::vector<std::string>{}) << what;
  }
}

// Checks the fields of a match themselves, as its line of text leaves out some, such as the range
// of a lane and the chance hits.
TEST(IdentifyTest, TellsWhereItsMatchesLie) {
  Lists lists;
  lists.Add("odd", kB);
  lists.Add("A", kA, false);
  // Ten more ROMs of 2000h bytes make 12 of that size, the count that the chance figure below
  // rests on.
  for (uint32_t seed = 100; seed < 110; ++seed) lists.Add("other", RandomBytes(0x2000, seed));
  const RomIndex& index = lists.Finished();

  const std::vector<Match> lanes = Identify(Interleaved({kOther, kB}), index);
  ASSERT_EQ(lanes.size(), 1u);
  EXPECT_EQ(index.text(lanes[0].rom->name), "odd");
  EXPECT_EQ(lanes[0].kind, MatchKind::kLane);
  EXPECT_EQ(lanes[0].first, 0u);
  // The range of a lane is the stretch of the read it is spread over, here all 4000h bytes, not
  // the 2000h that belong to the ROM.
  EXPECT_EQ(lanes[0].length, 0x4000u);
  EXPECT_EQ(lanes[0].lanes, 2u);
  EXPECT_EQ(lanes[0].lane, 1u);
  EXPECT_EQ(lanes[0].lane_width, 1u);

  // CRC-32 alone: chance would give the 12 listed ROMs of 8 KiB once in 2^32 / 12 reads, and
  // the blocks of a 27128 twice as often.
  const std::vector<Match> block = Identify(Joined({kOther, kA}), index);
  ASSERT_EQ(block.size(), 1u);
  // kOther is neither listed nor blank, so this is a plain block and not one with the rest blank.
  EXPECT_EQ(block[0].kind, MatchKind::kBlock);
  EXPECT_EQ(block[0].evidence, MatchEvidence::kCrc32Only);
  EXPECT_EQ(block[0].first, 0x2000u);
  EXPECT_EQ(block[0].length, 0x2000u);
  // 12 ROMs times the 2 blocks of 2000h in the read, over the 2^32 values of a CRC-32: about
  // 5.6e-9. The byte lanes, also 2000h long, do not count towards a block.
  EXPECT_DOUBLE_EQ(block[0].chance_hits, 12.0 * 2 / 4294967296.0);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::romlists
