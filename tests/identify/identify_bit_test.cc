// A read one bit off a listed ROM, found through the CRC-32 differences of single bits: at the
// first and the last byte and between, in the whole read and in each kind of lane, confirmed
// by the SHA-1, weaker without one, and dropped when the CRC-32 agrees by chance and the SHA-1
// does not.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "identify/identify_fixture.h"
#include "romlists/crc_bit_flips.h"
#include "romlists/identify.h"

namespace kavor::romlists {
namespace {
namespace KAVOR_UNITY_ID {

using namespace identify_testing;

const Bytes kW = RandomBytes(0x4000, 21);

TEST(IdentifyBitTest, FindsTheReadOneBitOffAtEveryPlaceTried) {
  const struct {
    uint64_t address;
    int bit;
  } places[] = {{0, 0}, {0, 7}, {1, 3}, {0x1FFF, 4}, {0x2000, 6}, {0x3FFF, 0}, {0x3FFF, 7}};
  for (const auto& place : places) {
    const std::string at = Hex(place.address) + " bit " + std::to_string(place.bit);
    EXPECT_EQ(MatchesOf(Flipped(kW, place.address, place.bit), {{"W", kW}}),
              std::vector<std::string>{"W one bit off at " + at + ", by SHA-1"})
        << at;
  }
}

TEST(IdentifyBitTest, FindsEveryBitOfASmallRead) {
  const Bytes rom = RandomBytes(0x200, 22);
  Lists lists;
  lists.Add("R", rom);
  const RomIndex& index = lists.Finished();
  for (uint64_t address = 0; address < rom.size(); ++address) {
    for (int bit = 0; bit < 8; ++bit) {
      const std::vector<Match> matches = Identify(Flipped(rom, address, bit), index);
      ASSERT_EQ(matches.size(), 1u) << address << " bit " << bit;
      EXPECT_EQ(matches[0].kind, MatchKind::kOneBitOff);
      EXPECT_EQ(matches[0].flipped_address, address);
      EXPECT_EQ(matches[0].flipped_bit, bit);
    }
  }
}

TEST(IdentifyBitTest, FindsALaneOneBitOff) {
  const Bytes even = RandomBytes(0x2000, 31), odd = RandomBytes(0x2000, 32);
  const std::vector<Bytes> four = {RandomBytes(0x1000, 33), RandomBytes(0x1000, 34),
                                   RandomBytes(0x1000, 35), RandomBytes(0x1000, 36)};
  const std::vector<Listed> four_listed = {
      {"L0", four[0]}, {"L1", four[1]}, {"L2", four[2]}, {"L3", four[3]}};
  // The CRC-32 of the even lane with a bit flipped one byte before its first: a ROM of the
  // lane's size, one bit off a longer one, and so none of the lane's (beside a ROM of the
  // read's size, for which the walk of the differences goes that far).
  const Bytes longer(even.size() + 1, 0);
  const uint32_t before_first =
      ZlibCrc32(even) ^ ZlibCrc32(longer) ^ ZlibCrc32(Flipped(longer, 0, 2));
  const std::vector<MatchCase> cases = {
      {"a bit before the lane's first byte",
       Interleaved({even, odd}),
       {{"before", even, false, before_first}, {"27128", RandomBytes(0x4000, 37), false}},
       {}},
      {"the odd lane's first byte",
       Flipped(Interleaved({even, odd}), 1, 0),
       {{"even", even}, {"odd", odd}},
       {"even lane 0 of 2 bytes, by SHA-1",
        "odd lane 1 of 2 bytes one bit off at 1 bit 0, by SHA-1"}},
      {"the odd lane's last byte",
       Flipped(Interleaved({even, odd}), 0x3FFF, 7),
       {{"even", even}, {"odd", odd}},
       {"even lane 0 of 2 bytes, by SHA-1",
        "odd lane 1 of 2 bytes one bit off at 3FFF bit 7, by SHA-1"}},
      {"the even lane's last byte",
       Flipped(Interleaved({even, odd}), 0x3FFE, 3),
       {{"even", even}, {"odd", odd}},
       {"odd lane 1 of 2 bytes, by SHA-1",
        "even lane 0 of 2 bytes one bit off at 3FFE bit 3, by SHA-1"}},
      {"the third of four lanes",
       Flipped(Interleaved(four), 2, 5),
       four_listed,
       {"L0 lane 0 of 4 bytes, by SHA-1", "L1 lane 1 of 4 bytes, by SHA-1",
        "L3 lane 3 of 4 bytes, by SHA-1", "L2 lane 2 of 4 bytes one bit off at 2 bit 5, by SHA-1"}},
      {"the last of four lanes at its end",
       Flipped(Interleaved(four), 0x3FFF, 1),
       four_listed,
       {"L0 lane 0 of 4 bytes, by SHA-1", "L1 lane 1 of 4 bytes, by SHA-1",
        "L2 lane 2 of 4 bytes, by SHA-1",
        "L3 lane 3 of 4 bytes one bit off at 3FFF bit 1, by SHA-1"}},
      {"the second byte of a high word",
       Flipped(Interleaved({even, odd}, 2), 0x2003, 1),
       {{"low", even}, {"high", odd}},
       {"low lane 0 of 2 words, by SHA-1",
        "high lane 1 of 2 words one bit off at 2003 bit 1, by SHA-1"}},
  };
  ExpectMatches(cases);
}

TEST(IdentifyBitTest, ConfirmsByTheSha1AndDropsAChanceHit) {
  const Bytes read = RandomBytes(0x4000, 41);
  // A ROM whose CRC-32 is that of the read with bit 2 of 123h flipped, and whose bytes are
  // others: a hit of the CRC-32 by chance.
  const Bytes others = RandomBytes(0x4000, 42);
  const uint32_t chance_crc = ZlibCrc32(Flipped(read, 0x123, 2));
  const std::vector<MatchCase> cases = {
      {"a list without the SHA-1",
       Flipped(kW, 0x1234, 2),
       {{"W", kW, false}},
       {"W one bit off at 1234 bit 2, by CRC-32 alone"}},
      {"a chance hit whose SHA-1 differs", read, {{"X", others, true, chance_crc}}, {}},
      {"the same hit with no SHA-1 to tell",
       read,
       {{"X", others, false, chance_crc}},
       {"X one bit off at 123 bit 2, by CRC-32 alone"}},
      {"a chance hit checked before the real one, whose check has the read as it was",
       read,
       {{"X", others, true, ZlibCrc32(Flipped(read, 0x3000, 1))}, {"Y", Flipped(read, 0x123, 2)}},
       {"Y one bit off at 123 bit 2, by SHA-1"}},
      {"a blank read, a listed ROM one bit off blank",
       Blank(0x4000),
       {{"nearly blank", Flipped(Blank(0x4000), 0x100, 0)},
        {"nearly blank", Flipped(Blank(0x4000), 0x100, 0), false},
        {"nearly blank lane", Flipped(Blank(0x2000), 0x100, 0), false}},
       {}},
      {"a read one bit off blank",
       Flipped(Blank(0x4000), 0x100, 0),
       {{"blank", Blank(0x4000)},
        {"blank", Blank(0x4000), false},
        {"lane", Blank(0x2000), false},
        {"quarter", Blank(0x1000), false}},
       {}},
  };
  ExpectMatches(cases);
}

TEST(IdentifyBitTest, FindsTheOneAmongManyRomsOfItsSize) {
  // 3000 ROMs of the read's size with random sums: each tries 8 * 16384 bit differences, so a
  // CRC-32 hit by chance comes once in about 11 reads; their SHA-1 drops every one.
  Lists lists;
  std::vector<uint32_t> noise;
  std::mt19937 generator(51);
  for (int i = 0; i < 3000; ++i) {
    Sha1 sha1;
    for (uint8_t& b : sha1) b = static_cast<uint8_t>(generator());
    noise.push_back(static_cast<uint32_t>(generator()));
    lists.AddSums("noise", kW.size(), noise.back(), true, sha1);
  }
  lists.Add("W", kW, false);
  const RomIndex& index = lists.Finished();
  const std::vector<uint32_t> differences = Crc32BitFlipDifferences(kW.size());
  const std::unordered_set<uint32_t> one_bit(differences.begin(), differences.end());
  int chance_hits = 0;
  for (uint32_t seed = 0; seed < 40; ++seed) {
    const uint64_t address = 0x123 + seed * 0x100;
    const int bit = static_cast<int>(seed % 8);
    const Bytes read = Flipped(kW, address, bit);
    const uint32_t crc = ZlibCrc32(read);
    for (uint32_t listed : noise) chance_hits += one_bit.count(crc ^ listed) ? 1 : 0;
    const std::vector<Match> matches = Identify(read, index);
    ASSERT_EQ(matches.size(), 1u) << seed;
    EXPECT_EQ(Described(matches[0], index), "W one bit off at " + Hex(address) + " bit " +
                                                std::to_string(bit) + ", by CRC-32 alone");
    // Chance: the 3001 ROMs of 16 KiB times its 131072 bits, over 2^32.
    EXPECT_DOUBLE_EQ(matches[0].chance_hits, 3001.0 * 8 * 0x4000 / 4294967296.0);
  }
  // The noise gave the search CRC-32 hits to drop.
  EXPECT_GT(chance_hits, 0);
}

TEST(IdentifyBitTest, BitFlipDifferencesAreZlibs) {
  for (const size_t size : {1, 2, 3, 1000}) {
    const std::vector<uint32_t> differences = Crc32BitFlipDifferences(size);
    ASSERT_EQ(differences.size(), size * 8);
    // The same for any bytes: random ones and zeros.
    for (const Bytes& bytes : {RandomBytes(size, 61), Bytes(size, 0)}) {
      const uint32_t crc = ZlibCrc32(bytes);
      for (size_t address = 0; address < size; ++address) {
        for (int bit = 0; bit < 8; ++bit) {
          ASSERT_EQ(differences[address * 8 + bit], crc ^ ZlibCrc32(Flipped(bytes, address, bit)))
              << "size " << size << " at " << address << " bit " << bit;
        }
      }
    }
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::romlists
