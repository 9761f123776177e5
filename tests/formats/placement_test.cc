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

// Checks how file data gets onto an EPROM, in three steps. PlaceImage takes an image already in
// memory and gives the bytes of a range, FFh where the image has none, or a message. LoadIntoRange
// adds the reading of the file, and its variant result holds either the placed bytes or a failure
// with its kind. The last test adds a lane split and works out each expected chip byte by byte
// with its own arithmetic. Rows give pieces in file addresses and results in EPROM addresses.
constexpr uint32_t k2716 = 0x800;
// Sixteen times the 2716, so data just outside a small range is still well inside this chip, and
// those refusals can only come from the range.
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
    // The result covers the range and not the chip, so index 0 is the range's first address: for
    // 7F00h-7FFFh the byte at 7FFFh is expected at index FFh.
    std::vector<uint8_t> expected(c.range.size(), 0xFF);
    for (const Piece& p : c.expected) {
      for (size_t i = 0; i < p.bytes.size(); ++i)
        expected[p.address - c.range.first + i] = p.bytes[i];
    }
    EXPECT_EQ(*placed, expected) << c.what;
  }
}

// The message names just the part of the data that does not fit, in file addresses, and adds the
// EPROM addresses when an offset makes them differ. With offset 07F8h the 16 bytes at 0000h-000Fh
// go to 07F8h-0807h; the first eight fit, so 0008h-000Fh is named. Data outside both the chip and
// the range is reported against the chip.
TEST(PlacementTest, DataOutsideTheChipOrTheRangeIsRefusedNamingIt) {
  const struct {
    const char* what;
    std::vector<Piece> pieces;
    int64_t offset;
    // Checked against the chip even without data: the last row has no pieces and is refused
    // because 0800h is one past the end of a 2716.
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
  // One file serves two rows: its 64 bytes at 8000h-803Fh land at 0000h with the offset -8000h and
  // lie just past a 27256 without it.
  ASSERT_TRUE(SrecCat(SrecCatInputs({{0x8000, Pattern(0x40, 1)}}, "in") + " -o '" +
                      File("rom.s19") + "' -motorola"));
  testing::WriteFile(File("bad.hex"), Text(":0400000001020304F1\n:00000001FF\n"));
  const struct {
    const char* what;
    std::string path;
    const char* format;
    std::optional<int64_t> offset;
    bool ok;
    // The first row is ok, so its kInput is not looked at: the loop goes on to the next row before
    // the fault is compared.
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
      // The message is built only when the assertion fails. The variant then holds a LoadFailure,
      // so std::get has something to return.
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
    // An unknown format is reported by the name asked for, the other failures by the path. The
    // std::string makes this a comparison of text and not of pointers.
    const std::string expected =
        c.format == std::string("elf") ? "elf: no such file format" : c.path + c.message;
    // Just the beginning is compared, because the reason after a missing file's path comes from
    // the system.
    EXPECT_EQ(failure->message.substr(0, expected.size()), expected) << c.what;
  }
}

// With a split the chip is the file's lane: the lane is placed as the file would be, a raw one's
// first byte at the range's first address or the offset, its size the lane's; each byte of the
// expected chips is found by its own stripe (address / (N * W), and its place in it).
TEST_F(LoadIntoRangeTest, TheChipIsTheFilesLaneWithTheLanesOwnSize) {
  const std::vector<Piece> pair = {{0, Pattern(0x10000, 1)}};
  const std::vector<Piece> pair_and_one = {{0, Pattern(0x10001, 2)}};
  const std::vector<Piece> half = {{0, Pattern(0x8000, 3)}};
  const std::vector<Piece> four = {{0, Pattern(0x20000, 4)}};
  const std::vector<Piece> small = {{0, Pattern(0x200, 5)}};
  // The first piece starts at 101h, so its first byte belongs to lane 1 of 2. A split that counted
  // from the start of the data instead of from address 0 would fail here.
  const std::vector<Piece> odd = {{0x101, Pattern(0x35, 6)}, {0x1000, Pattern(0x40, 7)}};
  const std::vector<Piece> bios = {{0xFFFE0000, Pattern(0x20000, 8)}};
  // The one byte at address 0 is in lane 0, so lane 1 of 2 is empty, and that is refused instead
  // of giving a chip full of FFh.
  const std::vector<Piece> one = {{0, {0x5A}}};
  const std::vector<Piece> low = {{0, Pattern(0x2000, 9)}};
  const struct {
    const char* what;
    std::vector<Piece> pieces;
    const char* extension;  // .bin: a raw file of the one piece at 0
    // The number of lanes, the lane wanted, counted from 0, and its width in bytes: {4, 0, 2}
    // takes the first 2 bytes of each 8.
    LaneSplit split;
    // For a raw file {} is not the same as 0: without an offset the lane starts at the range's
    // first address.
    std::optional<int64_t> offset;
    bool size_mismatch_ok;
    EpromRange range;
    uint32_t chip_size;
    std::string message;  // after the file's name; empty: placed
  } cases[] = {
      {"the even chip of a pair", pair, ".bin", {2, 0, 1}, {}, false, {0, 0x7FFF}, k27256, ""},
      {"the odd chip of a pair", pair, ".bin", {2, 1, 1}, {}, false, {0, 0x7FFF}, k27256, ""},
      {"one byte too many for the even chip",
       pair_and_one,
       ".bin",
       {2, 0, 1},
       {},
       false,
       {0, 0x7FFF},
       k27256,
       ": lane 0 of 2 of a raw file of 65537 bytes: 32769 bytes for the 32768 bytes of "
       "0000h-7FFFh (-s: only its first bytes)"},
      {"and just right for the odd",
       pair_and_one,
       ".bin",
       {2, 1, 1},
       {},
       false,
       {0, 0x7FFF},
       k27256,
       ""},
      {"-s: the even chip's first bytes",
       pair_and_one,
       ".bin",
       {2, 0, 1},
       {},
       true,
       {0, 0x7FFF},
       k27256,
       ""},
      {"half the chip",
       half,
       ".bin",
       {2, 1, 1},
       {},
       false,
       {0, 0x7FFF},
       k27256,
       ": lane 1 of 2 of a raw file of 32768 bytes: 16384 bytes for the 32768 bytes of "
       "0000h-7FFFh (-s: the rest stays FFh)"},
      {"-s: half the chip, the rest FFh",
       half,
       ".bin",
       {2, 1, 1},
       {},
       true,
       {0, 0x7FFF},
       k27256,
       ""},
      {"the last of four", four, ".bin", {4, 3, 1}, {}, false, {0, 0x7FFF}, k27256, ""},
      {"the odd words", pair, ".bin", {2, 1, 2}, {}, false, {0, 0x7FFF}, k27256, ""},
      {"words of four lanes, too many",
       four,
       ".bin",
       {4, 0, 2},
       {},
       false,
       {0, 0x7FF},
       k2716,
       ": lane 0 of 4, 2 bytes wide, of a raw file of 131072 bytes: 32768 bytes for the 2048 "
       "bytes of 0000h-07FFh (-s: only its first bytes)"},
      {"a raw lane at an offset in a range",
       small,
       ".bin",
       {2, 1, 1},
       0x100,
       false,
       {0x100, 0x1FF},
       k27256,
       ""},
      {"a raw lane in a range", small, ".bin", {2, 0, 1}, {}, false, {0x100, 0x1FF}, k27256, ""},
      {"Intel HEX from an odd address, with a gap",
       odd,
       ".hex",
       {2, 1, 1},
       {},
       false,
       {0, 0x7FFF},
       k27256,
       ""},
      {"S-records from an odd address, four lanes",
       odd,
       ".s19",
       {4, 2, 1},
       {},
       false,
       {0, 0x7FF},
       k2716,
       ""},
      {"a BIOS at FFFE0000h: its even chip from 7FFF0000h",
       bios,
       ".s37",
       {2, 0, 1},
       -0x7FFF0000LL,
       false,
       {0, 0xFFFF},
       0x10000,
       ""},
      {"a lane without data",
       one,
       ".hex",
       {2, 1, 1},
       {},
       false,
       {0, 0x7FF},
       k2716,
       ": no data in its lane 1 of 2"},
      {"a lane past the chip",
       low,
       ".s19",
       {2, 0, 1},
       {},
       false,
       {0, 0x7FF},
       k2716,
       ": data of lane 0 of 2 at 0800h-0FFFh, outside the chip (0000h-07FFh)"},
      {"a lane past the chip at an offset",
       low,
       ".s19",
       {2, 1, 2},
       0x10,
       false,
       {0, 0xFFF},
       0x1000,
       ": data of lane 1 of 2, 2 bytes wide, at 0FF0h-0FFFh goes to EPROM address "
       "1000h-100Fh (offset 0010h), outside the chip (0000h-0FFFh)"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = File("lanes" + std::to_string(n++) + c.extension);
    if (c.extension == std::string(".bin")) {
      testing::WriteFile(path, c.pieces.front().bytes);
    } else {
      // LoadIntoRange gets no format here, so the option has to agree with the extension. The .s37
      // file needs four-byte addresses, because FFFE0000h does not fit in fewer.
      const std::string option = c.extension == std::string(".hex") ? " -intel"
                                 : c.extension == std::string(".s19")
                                     ? " -motorola"
                                     : " -motorola -address-length=4";
      ASSERT_TRUE(SrecCat(SrecCatInputs(c.pieces, "in") + " -o '" + path + "'" + option));
    }
    const PlacedLoad load = LoadIntoRange(
        path, {.offset = c.offset, .size_mismatch_ok = c.size_mismatch_ok, .split = c.split},
        c.range, c.chip_size);
    if (!c.message.empty()) {
      const auto* failure = std::get_if<LoadFailure>(&load);
      ASSERT_NE(failure, nullptr);
      EXPECT_EQ(failure->fault, LoadFault::kContent);
      EXPECT_EQ(failure->message, path + c.message);
      continue;
    }
    const auto* placed = std::get_if<PlacedFile>(&load);
    ASSERT_NE(placed, nullptr) << std::get<LoadFailure>(load).message;
    // Each byte of the file at its stripe's lane address, plus the offset (a raw file's: the
    // range's first address without one).
    const bool raw = c.extension == std::string(".bin");
    const int64_t offset = c.offset.value_or(raw ? c.range.first : 0);
    const uint64_t stripe = c.split.stripe();
    std::vector<uint8_t> expected(c.range.size(), 0xFF);
    uint64_t given = 0;
    for (const Piece& p : c.pieces) {
      for (uint64_t i = 0; i < p.bytes.size(); ++i) {
        const uint64_t a = p.address + i;
        // Worked out from the left: the place in the stripe, divided by the width, is the lane.
        // With {2, 1, 2} the stripe is 4, and address 7 gives 7 % 4 = 3 and 3 / 2 = 1, so it is in
        // lane 1.
        if (a % stripe / c.split.width != c.split.lane) continue;
        // The full stripes before this one times the width, plus the place in the lane's own word:
        // address 7 becomes 7 / 4 * 2 + 7 % 2 = 3. The cast comes before the offset is added, so
        // that a negative offset is added as a signed number.
        const int64_t at = static_cast<int64_t>(a / stripe * c.split.width + a % c.split.width) +
                           offset - c.range.first;
        // In the -s row for the even chip, file byte 10000h gets index 8000h, one past the 32768
        // bytes, and is neither expected nor counted.
        if (at < 0 || at >= static_cast<int64_t>(expected.size())) continue;  // -s: cut off
        expected[static_cast<size_t>(at)] = p.bytes[i];
        ++given;
      }
    }
    EXPECT_EQ(placed->bytes, expected);
    // Counts what ended up in the range: 16384 for half a chip with -s, not the file's 32768 and
    // not the FFh fill.
    EXPECT_EQ(placed->file_bytes, given);
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
