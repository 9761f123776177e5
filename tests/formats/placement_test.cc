// Placing a file on the chip: file address plus offset, gaps FFh, and the refusal of data
// outside the chip or the range, kept apart from a file that cannot be read.
#include "formats/placement.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "formats_fixture.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

constexpr uint32_t k2716 = 0x800;
constexpr uint32_t k27256 = 0x8000;

TEST(PlacementTest, FileAddressPlusOffsetIsTheEpromAddress) {
  const struct {
    const char* what;
    std::vector<Piece> pieces;
    int64_t offset;
    EpromRange range;
    uint32_t chip_size;
    std::vector<Piece> expected;  // in EPROM addresses; FFh elsewhere in the range
  } cases[] = {
      {"nothing: all FFh", {}, 0, {0, 0x7FF}, k2716, {}},
      {"at its own address", {{0x10, {1, 2}}}, 0, {0, 0x7FF}, k2716, {{0x10, {1, 2}}}},
      {"gaps stay FFh",
       {{0x000, {1}}, {0x7FF, {2}}},
       0,
       {0, 0x7FF},
       k2716,
       {{0x000, {1}}, {0x7FF, {2}}}},
      {"a positive offset", {{0x00, {1, 2, 3}}}, 0x100, {0, 0x7FF}, k2716, {{0x100, {1, 2, 3}}}},
      {"a negative offset: a file linked at 8000h into a 2716",
       {{0x8000, {1, 2}}, {0x87FF, {3}}},
       -0x8000,
       {0, 0x7FF},
       k2716,
       {{0x000, {1, 2}}, {0x7FF, {3}}}},
      {"a range: the bytes start at its first address",
       {{0x100, {1, 2}}},
       0,
       {0x100, 0x1FF},
       k27256,
       {{0x100, {1, 2}}}},
      {"the whole range filled",
       {{0, Pattern(0x800, 3)}},
       0,
       {0, 0x7FF},
       k2716,
       {{0, Pattern(0x800, 3)}}},
      {"the chip's last byte", {{0x7FFF, {9}}}, 0, {0x7F00, 0x7FFF}, k27256, {{0x7FFF, {9}}}},
  };
  for (const auto& c : cases) {
    const Result<std::vector<uint8_t>> placed =
        PlaceImage(ImageOf(c.pieces), c.offset, c.range, c.chip_size);
    ASSERT_TRUE(placed.ok()) << c.what << ": " << placed.message();
    std::vector<uint8_t> expected(c.range.size(), 0xFF);
    for (const Piece& p : c.expected) {
      for (size_t i = 0; i < p.bytes.size(); ++i)
        expected[p.address - c.range.first + i] = p.bytes[i];
    }
    EXPECT_EQ(*placed, expected) << c.what;
  }
}

TEST(PlacementTest, DataOutsideTheChipOrTheRangeIsRefusedNamingIt) {
  const struct {
    const char* what;
    std::vector<Piece> pieces;
    int64_t offset;
    EpromRange range;
    uint32_t chip_size;
    std::string message;
  } cases[] = {
      {"past the chip",
       {{0x700, Pattern(0x200, 1)}},
       0,
       {0, 0x7FF},
       k2716,
       "file data at 0800h-08FFh, outside the chip (0000h-07FFh)"},
      {"one byte past the chip",
       {{0x800, {1}}},
       0,
       {0, 0x7FF},
       k2716,
       "file data at 0800h, outside the chip (0000h-07FFh)"},
      {"past the chip with an offset",
       {{0x000, Pattern(0x10, 1)}},
       0x7F8,
       {0, 0x7FF},
       k2716,
       "file data at 0008h-000Fh goes to EPROM address 0800h-0807h (offset 07F8h), outside the "
       "chip (0000h-07FFh)"},
      {"below address 0",
       {{0x8000, {1, 2}}},
       -0x8001,
       {0, 0x7FF},
       k2716,
       "file data at 8000h goes below EPROM address 0 (offset -8001h)"},
      {"a file linked at 8000h without its offset",
       {{0x8000, {1}}},
       0,
       {0, 0x7FF},
       k2716,
       "file data at 8000h, outside the chip (0000h-07FFh)"},
      {"before the range",
       {{0x0F0, Pattern(0x20, 1)}},
       0,
       {0x100, 0x1FF},
       k27256,
       "file data at 00F0h-00FFh, outside the range 0100h-01FFh"},
      {"after the range",
       {{0x100, {1}}, {0x200, {2}}},
       0,
       {0x100, 0x1FF},
       k27256,
       "file data at 0200h, outside the range 0100h-01FFh"},
      {"after the range with a negative offset",
       {{0x1000, Pattern(0x101, 1)}},
       -0xF00,
       {0x100, 0x1FF},
       k27256,
       "file data at 1100h goes to EPROM address 0200h (offset -0F00h), outside the range "
       "0100h-01FFh"},
      {"a range past the chip",
       {},
       0,
       {0, 0x800},
       k2716,
       "the range 0000h-0800h is not within the chip (0000h-07FFh)"},
  };
  for (const auto& c : cases) {
    const Result<std::vector<uint8_t>> placed =
        PlaceImage(ImageOf(c.pieces), c.offset, c.range, c.chip_size);
    ASSERT_FALSE(placed.ok()) << c.what;
    EXPECT_EQ(placed.message(), c.message) << c.what;
  }
}

using LoadIntoRangeTest = FormatsTest;

TEST_F(LoadIntoRangeTest, AFileThatCannotBeReadAndContentThatCannotBeDoneAreKeptApart) {
  ASSERT_TRUE(SrecCat(SrecCatInputs({{0x8000, Pattern(0x40, 1)}}, "in") + " -o '" +
                      File("rom.s19") + "' -motorola"));
  testing::WriteFile(File("bad.hex"), Text(":0400000001020304F1\n:00000001FF\n"));
  const struct {
    const char* what;
    std::string path;
    const char* format;
    std::optional<int64_t> offset;
    bool ok;
    LoadFault fault;      // when not ok
    std::string message;  // its beginning, after the path
  } cases[] = {
      {"placed with its offset", File("rom.s19"), "", -0x8000, true, LoadFault::kInput, ""},
      {"outside without it", File("rom.s19"), "", std::nullopt, false, LoadFault::kContent,
       ": file data at 8000h-803Fh, outside the chip (0000h-7FFFh)"},
      {"malformed", File("bad.hex"), "", 0, false, LoadFault::kContent,
       ": malformed Intel HEX file"},
      {"an unknown format", File("bad.hex"), "elf", 0, false, LoadFault::kContent, ""},
      {"missing", File("none.hex"), "", 0, false, LoadFault::kInput, ": "},
  };
  for (const auto& c : cases) {
    const PlacedLoad load =
        LoadIntoRange(c.path, {.format = c.format, .offset = c.offset}, {0, 0x7FFF}, k27256);
    if (c.ok) {
      const auto* placed = std::get_if<PlacedFile>(&load);
      ASSERT_NE(placed, nullptr) << c.what << ": " << std::get<LoadFailure>(load).message;
      EXPECT_EQ(placed->format, "srec") << c.what;
      std::vector<uint8_t> expected(0x8000, 0xFF);
      const std::vector<uint8_t> data = Pattern(0x40, 1);
      std::copy(data.begin(), data.end(), expected.begin());
      EXPECT_EQ(placed->bytes, expected) << c.what;
      continue;
    }
    const auto* failure = std::get_if<LoadFailure>(&load);
    ASSERT_NE(failure, nullptr) << c.what;
    EXPECT_EQ(failure->fault, c.fault) << c.what;
    const std::string expected =
        c.format == std::string("elf") ? "elf: no such file format" : c.path + c.message;
    EXPECT_EQ(failure->message.substr(0, expected.size()), expected) << c.what;
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
