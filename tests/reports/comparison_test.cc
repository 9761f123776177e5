// Verify and blank check reports: the count, the merged ranges, the bit diagnosis both ways,
// and the ranges' line with its "and N more".
#include "reports/comparison.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kavor {
namespace {

TEST(ComparisonTest, ExpectedAgainstRead) {
  const struct {
    const char* what;
    std::vector<uint8_t> expected;
    std::vector<uint8_t> read;
    uint32_t first_address;
    SocketComparison result;
  } cases[] = {
      {"the same", {0x12, 0x34}, {0x12, 0x34}, 0, {0, {}, 0, 0}},
      {"nothing to compare", {}, {}, 0x100, {0, {}, 0, 0}},
      {"one bit left 1: under-programmed", {0x00}, {0x01}, 0x10, {1, {{0x10, 0x10}}, 1, 0}},
      {"one bit read 0: not erased", {0xFF}, {0x7F}, 0x10, {1, {{0x10, 0x10}}, 0, 1}},
      {"both ways in one byte", {0x0F}, {0xF0}, 0, {1, {{0, 0}}, 4, 4}},
      {"neighbours merge, a gap splits",
       {0x00, 0x00, 0x00, 0x00, 0x00},
       {0x01, 0x03, 0x00, 0x80, 0x00},
       0x7FFC,
       {3, {{0x7FFC, 0x7FFD}, {0x7FFF, 0x7FFF}}, 4, 0}},
      {"the first address counts",
       {0xAA, 0x55},
       {0xAA, 0x54},
       0x1FFFE,
       {1, {{0x1FFFF, 0x1FFFF}}, 0, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareBytes(c.expected, c.read, c.first_address), c.result) << c.what;
    EXPECT_EQ(CompareBytes(c.expected, c.read, c.first_address).ok(), c.result.differing == 0)
        << c.what;
  }
}

TEST(ComparisonTest, LengthsThatDifferAreAProgrammingError) {
  const std::vector<uint8_t> two{1, 2};
  const std::vector<uint8_t> one{1};
  EXPECT_THROW((void)CompareBytes(two, one, 0), std::invalid_argument);
}

TEST(ComparisonTest, BlankCheckExpectsFFh) {
  const struct {
    const char* what;
    std::vector<uint8_t> read;
    SocketComparison result;
  } cases[] = {
      {"blank", {0xFF, 0xFF, 0xFF}, {0, {}, 0, 0}},
      {"programmed bytes are not erased bits",
       {0xFF, 0x00, 0xFE, 0xFF},
       {2, {{0x101, 0x102}}, 0, 9}},
      {"at the ends", {0xEF, 0xFF, 0xFF, 0xF7}, {2, {{0x100, 0x100}, {0x103, 0x103}}, 0, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareBlank(c.read, 0x100), c.result) << c.what;
}

TEST(ComparisonTest, RangesLineListsEightThenSaysHowManyMore) {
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
  for (const auto& c : cases) EXPECT_EQ(RangesText(c.ranges, c.listed), c.text) << c.what;
}

}  // namespace
}  // namespace kavor
