// Verify and blank check reports: the count, the merged ranges, the bit diagnosis both ways,
// and the ranges' line with its "and N more".
#include "reports/comparison.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// One differing byte as the card's pass reports it: where, what was wanted, what was read.
struct Difference {
  uint32_t address;
  uint8_t expected;
  uint8_t read;
};

// A bit wanted 0 and read 1 counts as unprogrammed, a bit wanted 1 and read 0 as not erased.
// Wanted 0Fh and read F0h therefore gives four of each. The counts are of bits over all
// differences: FFh read as 00h and then as FEh gives 8 + 1 = 9 not erased.
TEST(ComparisonTest, DifferencesAreCountedMergedAndDiagnosed) {
  const struct {
    const char* what;
    std::vector<Difference> differences;  // ascending, as a pass reports them
    // In order: the differing bytes, their ranges with both ends inclusive, the bits unprogrammed
    // and the bits not erased. Addresses merge only when adjacent, so 7FFCh and 7FFDh make one
    // range and 7FFFh starts another.
    SocketComparison result;
  } cases[] = {
      {"none", {}, {0, {}, 0, 0}},
      {"one bit left 1: under-programmed", {{0x10, 0x00, 0x01}}, {1, {{0x10, 0x10}}, 1, 0}},
      {"one bit read 0: not erased", {{0x10, 0xFF, 0x7F}}, {1, {{0x10, 0x10}}, 0, 1}},
      {"both ways in one byte", {{0, 0x0F, 0xF0}}, {1, {{0, 0}}, 4, 4}},
      {"neighbours merge, a gap splits",
       {{0x7FFC, 0x00, 0x01}, {0x7FFD, 0x00, 0x03}, {0x7FFF, 0x00, 0x80}},
       {3, {{0x7FFC, 0x7FFD}, {0x7FFF, 0x7FFF}}, 4, 0}},
      {"the last address", {{0x1FFFF, 0x55, 0x54}}, {1, {{0x1FFFF, 0x1FFFF}}, 0, 1}},
      {"a blank check: programmed bytes are not erased bits",
       {{0x101, 0xFF, 0x00}, {0x102, 0xFF, 0xFE}},
       {2, {{0x101, 0x102}}, 0, 9}},
      {"a blank check at the ends",
       {{0x100, 0xFF, 0xEF}, {0x103, 0xFF, 0xF7}},
       {2, {{0x100, 0x100}, {0x103, 0x103}}, 0, 2}},
  };
  for (const auto& c : cases) {
    SocketComparison comparison;
    // Each case has fewer differences than are kept: every one keeps its values.
    SocketComparison expected = c.result;
    for (const Difference& d : c.differences) {
      CountDifference(comparison, d.address, d.expected, d.read);
      // The table leaves the kept values out, so they are added here from the same differences
      // before the whole results are compared.
      expected.first.push_back({d.address, d.expected, d.read});
    }
    EXPECT_EQ(comparison, expected) << c.what;
    // A result is good exactly when nothing differs; a single wrong bit is enough to fail it.
    EXPECT_EQ(comparison.ok(), c.result.differing == 0) << c.what;
  }
}

// The values of the first `keep` differences are kept, in order; the count and the bits go
// on over all of them.
TEST(ComparisonTest, TheFirstDifferencesKeepTheirValues) {
  // The bounds tried are the default one, none kept, a single one and no effective limit. With
  // SIZE_MAX the list holds just the 300 that occurred.
  const struct {
    size_t keep;
    int differences;
    size_t kept;
  } cases[] = {
      {kKeptDifferences, 3, 3}, {kKeptDifferences, 20, kKeptDifferences}, {0, 5, 0}, {1, 5, 1},
      {SIZE_MAX, 300, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("keep " + std::to_string(c.keep) + " of " + std::to_string(c.differences));
    SocketComparison comparison;
    // Set before the first difference, since the bound is applied as differences are counted.
    comparison.keep = c.keep;
    for (int i = 0; i < c.differences; ++i) {
      // A byte and its complement differ in all eight bits, also after the cast wraps: i = 256
      // gives 00h against FFh. The addresses lie three apart, so no two are neighbours.
      CountDifference(comparison, static_cast<uint32_t>(3 * i), static_cast<uint8_t>(i),
                      static_cast<uint8_t>(~i));
    }
    EXPECT_EQ(comparison.differing, static_cast<uint32_t>(c.differences));
    // The split between the two kinds depends on i, but their sum is 8 for each difference, kept
    // or not: 160 for 20 differences.
    EXPECT_EQ(comparison.bits_unprogrammed + comparison.bits_not_erased,
              static_cast<uint32_t>(8 * c.differences));
    // Asserted, because the loop below indexes up to this size.
    ASSERT_EQ(comparison.first.size(), c.kept);
    for (size_t i = 0; i < c.kept; ++i) {
      EXPECT_EQ(comparison.first[i],
                (ByteDifference{static_cast<uint32_t>(3 * i), static_cast<uint8_t>(i),
                                static_cast<uint8_t>(~i)}));
    }
  }
}

// For a caller that knows only where bytes differ. Three addresses count as three differences
// though they make two ranges, 20h to 21h and 23h alone.
TEST(ComparisonTest, AnAddressAloneIsCountedAndMergedWithoutBits) {
  SocketComparison comparison;
  for (const uint32_t address : {0x20u, 0x21u, 0x23u}) CountDifferingAddress(comparison, address);
  EXPECT_EQ(comparison, (SocketComparison{3, {{0x20, 0x21}, {0x23, 0x23}}, 0, 0}));
}

TEST(ComparisonTest, RangesLineListsEightThenSaysHowManyMore) {
  // Makes ranges that alternate between one address and sixteen: ranges(3) is 0000h, 0100h to
  // 010Fh and 0200h. Both forms of the text thus occur in one line.
  auto ranges = [](int count) {
    std::vector<AddressRange> list;
    for (int i = 0; i < count; ++i) {
      const uint32_t first = 0x100 * static_cast<uint32_t>(i);
      list.push_back({first, i % 2 == 0 ? first : first + 0x0F});
    }
    return list;
  };
  const struct {
    const char* what;
    std::vector<AddressRange> ranges;
    // The limit is on ranges, not on addresses. Twenty ranges with eight listed leave "and 12
    // more", and a list of exactly the limit gets no such ending.
    size_t listed;
    std::string text;
  } cases[] = {
      {"none", {}, kListedRanges, ""},
      {"one address", {{0x10, 0x10}}, kListedRanges, "0010h"},
      {"a range past four digits", {{0x1FFF0, 0x1FFFF}}, kListedRanges, "1FFF0h-1FFFFh"},
      {"eight, all listed", ranges(8), kListedRanges,
       "0000h, 0100h-010Fh, 0200h, 0300h-030Fh, 0400h, 0500h-050Fh, 0600h, 0700h-070Fh"},
      {"nine, one more", ranges(9), kListedRanges,
       "0000h, 0100h-010Fh, 0200h, 0300h-030Fh, 0400h, 0500h-050Fh, 0600h, 0700h-070Fh and 1 more"},
      {"twenty, twelve more", ranges(20), kListedRanges,
       "0000h, 0100h-010Fh, 0200h, 0300h-030Fh, 0400h, 0500h-050Fh, 0600h, 0700h-070Fh and 12 "
       "more"},
      {"two listed of three", ranges(3), 2, "0000h, 0100h-010Fh and 1 more"},
  };
  // Addresses take at least four digits and more when needed, so 10h is written 0010h and 1FFF0h
  // keeps its five. A range of one address is written once, without a dash.
  for (const auto& c : cases) EXPECT_EQ(RangesText(c.ranges, c.listed), c.text) << c.what;
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
