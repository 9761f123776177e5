// The lanes of a wide board: the address arithmetic of a split and a join, lane by lane, then
// whole images split and lanes joined, each against what srec_cat's -split and -unsplit make of
// the same files (raw, Intel HEX and S-records; images from 0, from an odd address, with gaps).
#include "formats/lanes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "formats/read_file.h"
#include "formats_fixture.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

std::string Named(const LaneSplit& split) {
  return std::to_string(split.lanes) + ":" + std::to_string(split.lane) + ":" +
         std::to_string(split.width);
}

// The splits the tests go through: pairs, fours, wide lanes, odd counts, the most lanes.
const std::vector<LaneSplit> kSplits = {
    {2, 0, 1}, {2, 1, 1}, {4, 0, 1}, {4, 1, 1}, {4, 2, 1}, {4, 3, 1}, {2, 0, 2},
    {2, 1, 2}, {4, 3, 2}, {3, 1, 1}, {3, 2, 3}, {8, 7, 1}, {8, 0, 8},
};

TEST(LaneAddressTest, EachAddressOfTheImageIsOneByteOfOneLane) {
  const struct {
    LaneSplit split;
    uint32_t address;
    std::optional<uint32_t> lane_address;
  } cases[] = {
      {{2, 0, 1}, 0, 0},
      {{2, 0, 1}, 1, std::nullopt},
      {{2, 0, 1}, 2, 1},
      {{2, 0, 1}, 0x1235, std::nullopt},
      {{2, 1, 1}, 0, std::nullopt},
      {{2, 1, 1}, 1, 0},
      {{2, 1, 1}, 3, 1},
      {{2, 1, 1}, 0x1235, 0x91A},
      {{4, 3, 1}, 2, std::nullopt},
      {{4, 3, 1}, 3, 0},
      {{4, 3, 1}, 7, 1},
      {{4, 3, 1}, 8, std::nullopt},
      // Two bytes wide: bytes 2 and 3 of each four are lane 1's first two.
      {{2, 1, 2}, 1, std::nullopt},
      {{2, 1, 2}, 2, 0},
      {{2, 1, 2}, 3, 1},
      {{2, 1, 2}, 4, std::nullopt},
      {{2, 1, 2}, 6, 2},
      {{4, 1, 2}, 0xA, 2},
      {{4, 1, 2}, 0xB, 3},
      {{4, 1, 2}, 0xC, std::nullopt},
      {{3, 2, 1}, 5, 1},
      {{3, 2, 1}, 6, std::nullopt},
      // The top of the address space.
      {{2, 0, 1}, 0xFFFFFFFE, 0x7FFFFFFF},
      {{2, 1, 1}, 0xFFFFFFFF, 0x7FFFFFFF},
      {{8, 7, 1}, 0xFFFFFFFF, 0x1FFFFFFF},
      {{4, 0, 2}, 0xFFFFFFF9, 0x3FFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Named(c.split) + " at " + std::to_string(c.address));
    EXPECT_EQ(LaneAddress(c.address, c.split), c.lane_address);
    if (c.lane_address) {
      EXPECT_EQ(JoinedAddress(*c.lane_address, c.split), c.address);
    }
  }
  // Every address is a byte of exactly one lane, and joining gives it back.
  for (const uint32_t lanes : {2u, 3u, 4u, 8u}) {
    for (const uint32_t width : {1u, 2u, 3u}) {
      for (uint32_t address = 0; address < 10 * lanes * width; ++address) {
        int owners = 0;
        for (uint32_t lane = 0; lane < lanes; ++lane) {
          const LaneSplit split{lanes, lane, width};
          const std::optional<uint32_t> at = LaneAddress(address, split);
          if (!at) continue;
          ++owners;
          EXPECT_EQ(JoinedAddress(*at, split), address) << Named(split);
        }
        EXPECT_EQ(owners, 1) << lanes << " lanes " << width << " wide, at " << address;
      }
    }
  }
}

TEST(LaneAddressTest, ARawFilesLaneLengthAndTheFileBytesALaneNeeds) {
  const struct {
    LaneSplit split;
    uint64_t raw_length;
    uint64_t lane_length;
  } cases[] = {
      {{2, 0, 1}, 0, 0},
      {{2, 0, 1}, 1, 1},
      {{2, 0, 1}, 2, 1},
      {{2, 0, 1}, 3, 2},
      {{2, 1, 1}, 1, 0},
      {{2, 1, 1}, 2, 1},
      {{2, 1, 1}, 0x10001, 0x8000},
      {{2, 0, 1}, 0x10001, 0x8001},
      {{4, 3, 1}, 3, 0},
      {{4, 3, 1}, 4, 1},
      {{4, 3, 1}, 8, 2},
      {{2, 1, 2}, 3, 1},
      {{2, 1, 2}, 4, 2},
      {{2, 1, 2}, 6, 2},
      {{2, 1, 2}, 7, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LaneLengthOfRaw(c.raw_length, c.split), c.lane_length)
        << Named(c.split) << ", " << c.raw_length << " bytes";
  }
  for (const LaneSplit& split : kSplits) {
    SCOPED_TRACE(Named(split));
    // The lane's bytes of a file's first bytes, counted one by one.
    uint64_t counted = 0;
    for (uint32_t length = 0; length < 100; ++length) {
      EXPECT_EQ(LaneLengthOfRaw(length, split), counted) << length;
      if (LaneAddress(length, split)) ++counted;
    }
    // The file bytes that give a lane's first n bytes hold its n bytes and end before its next.
    for (uint64_t n = 0; n < 40; ++n) {
      const uint64_t needed = RawLengthForLane(n, split);
      EXPECT_EQ(LaneLengthOfRaw(needed, split), n) << n;
      EXPECT_EQ(LaneLengthOfRaw(needed + 1, split), n + 1) << n;
    }
  }
}

using LanesTest = FormatsTest;

// The images of the files the splits are tried on.
struct LaneImageCase {
  const char* what;
  std::vector<Piece> pieces;
};
const std::vector<LaneImageCase> kImages = {
    {"from 0", {{0x0000, Pattern(0x40, 1)}}},
    {"from an odd address", {{0x0101, Pattern(0x35, 2)}}},
    {"with gaps", {{0x0003, Pattern(5, 3)}, {0x0010, Pattern(0x11, 4)}, {0x7FFE, Pattern(9, 5)}}},
    {"high up", {{0x12345677, Pattern(0x23, 6)}}},
};

// srec_cat's answer read back: its output as 32-bit S-records.
class SrecCatLanes : public LanesTest {
 protected:
  Image SrecCatImage(const std::string& arguments) {
    const std::string out = File("theirs" + std::to_string(runs_++) + ".s37");
    EXPECT_TRUE(SrecCat(arguments + " -o '" + out + "' -motorola -address-length=4")) << arguments;
    const Result<ImageFile> read = ReadImageFile(out, "srec");
    EXPECT_TRUE(read.ok()) << arguments << ": " << read.message();
    return read.ok() ? read->image : Image{};
  }

 private:
  int runs_ = 0;
};

TEST_F(SrecCatLanes, EveryLaneOfEveryImageIsSrecCatsSplit) {
  struct Input {
    std::string what;
    std::string path;
    const char* srec_cat;  // how srec_cat reads it
  };
  std::vector<Input> files;
  for (size_t i = 0; i < kImages.size(); ++i) {
    const std::string stem = "image" + std::to_string(i);
    const std::string inputs = SrecCatInputs(kImages[i].pieces, stem);
    for (const auto& [extension, option] :
         {std::pair{".hex", " -intel"}, std::pair{".s37", " -motorola -address-length=4"}}) {
      const std::string path = File(stem + extension);
      ASSERT_TRUE(SrecCat(inputs + " -o '" + path + "'" + option)) << kImages[i].what;
      files.push_back({std::string(kImages[i].what) + extension, path,
                       extension == std::string(".hex") ? "-intel" : "-motorola"});
    }
  }
  // Raw files start at 0: one of an even length and one of an odd.
  for (const size_t length : {0x40, 0x3B}) {
    const std::string path = File("raw" + std::to_string(length) + ".bin");
    testing::WriteFile(path, Pattern(length, 7));
    files.push_back({"raw of " + std::to_string(length), path, "-binary"});
  }
  for (const Input& file : files) {
    const Result<ImageFile> read = ReadImageFile(file.path);
    ASSERT_TRUE(read.ok()) << file.what << ": " << read.message();
    for (const LaneSplit& split : kSplits) {
      SCOPED_TRACE(file.what + " split " + Named(split));
      const std::string filter = " -split " + std::to_string(split.stripe()) + " " +
                                 std::to_string(split.lane * split.width) + " " +
                                 std::to_string(split.width);
      EXPECT_EQ(SplitLane(read->image, split),
                SrecCatImage("'" + file.path + "' " + file.srec_cat + filter));
    }
  }
}

// At the top of the address space srec_cat's sum wraps (data at FFFFFFF8h-FFFFFFFFh split 2 0
// gives 7FFFFFFCh-7FFFFFFEh and FFFFFFFFh); the lanes stay below 2^32 / N.
TEST(SplitLaneTest, TheTopOfTheAddressSpaceSplitsAsAnyOtherStripe) {
  const Image top = ImageOf({{0xFFFFFFF8, {1, 2, 3, 4, 5, 6, 7, 8}}});
  EXPECT_EQ(SplitLane(top, {2, 0, 1}), ImageOf({{0x7FFFFFFC, {1, 3, 5, 7}}}));
  EXPECT_EQ(SplitLane(top, {2, 1, 1}), ImageOf({{0x7FFFFFFC, {2, 4, 6, 8}}}));
  EXPECT_EQ(SplitLane(top, {4, 3, 2}), ImageOf({{0x3FFFFFFE, {7, 8}}}));
  EXPECT_EQ(JoinLanes(std::vector<Image>{SplitLane(top, {2, 0, 1}), SplitLane(top, {2, 1, 1})}, 1)
                .value(),
            top);
}

TEST_F(SrecCatLanes, LanesJoinAsSrecCatUnsplitsThem) {
  const struct {
    const char* what;
    std::vector<std::vector<Piece>> lanes;
    uint32_t width;
  } cases[] = {
      {"a pair", {{{0, Pattern(0x40, 1)}}, {{0, Pattern(0x40, 2)}}}, 1},
      {"a pair of words", {{{0, Pattern(0x40, 1)}}, {{0, Pattern(0x40, 2)}}}, 2},
      {"four",
       {{{0, Pattern(0x20, 1)}},
        {{0, Pattern(0x20, 2)}},
        {{0, Pattern(0x20, 3)}},
        {{0, Pattern(0x20, 4)}}},
       1},
      {"four of words",
       {{{0, Pattern(0x21, 1)}},
        {{0, Pattern(0x21, 2)}},
        {{0, Pattern(0x21, 3)}},
        {{0, Pattern(0x21, 4)}}},
       2},
      {"a shorter lane that starts late, with a gap",
       {{{0, Pattern(0x40, 1)}}, {{3, Pattern(0x10, 2)}, {0x30, Pattern(5, 3)}}},
       1},
      {"three high up, 3 bytes wide",
       {{{0x01000000, Pattern(0x17, 1)}},
        {{0x01000001, Pattern(0x16, 2)}},
        {{0x01000000, Pattern(0x18, 3)}}},
       3},
      {"eight",
       {{{0, {1, 9}}},
        {{0, {2}}},
        {{0, {3}}},
        {{0, {4}}},
        {{0, {5}}},
        {{0, {6}}},
        {{0, {7}}},
        {{0, {8, 16}}}},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Image> lanes;
    std::string inputs;
    const uint32_t count = static_cast<uint32_t>(c.lanes.size());
    for (uint32_t k = 0; k < count; ++k) {
      lanes.push_back(ImageOf(c.lanes[k]));
      inputs += " '(' " + SrecCatInputs(c.lanes[k], "lane" + std::to_string(k)) + " ')' -unsplit " +
                std::to_string(count * c.width) + " " + std::to_string(k * c.width) + " " +
                std::to_string(c.width);
    }
    const Result<Image> joined = JoinLanes(lanes, c.width);
    ASSERT_TRUE(joined.ok()) << joined.message();
    EXPECT_EQ(*joined, SrecCatImage(inputs));
  }
}

TEST(JoinLanesTest, TheLanesOfAnImageJoinBackIntoIt) {
  for (const LaneImageCase& image : kImages) {
    for (const LaneSplit& split : kSplits) {
      SCOPED_TRACE(std::string(image.what) + " in lanes " + Named(split));
      std::vector<Image> lanes;
      for (uint32_t k = 0; k < split.lanes; ++k) {
        lanes.push_back(SplitLane(ImageOf(image.pieces), {split.lanes, k, split.width}));
      }
      const Result<Image> joined = JoinLanes(lanes, split.width);
      ASSERT_TRUE(joined.ok()) << joined.message();
      EXPECT_EQ(*joined, ImageOf(image.pieces));
    }
  }
}

TEST(JoinLanesTest, ALaneByteThatWouldLiePast32BitsIsRefusedNamingItsLane) {
  const struct {
    std::vector<Image> lanes;
    uint32_t width;
    std::string message;
  } cases[] = {
      {{ImageOf({{0, {1}}}), ImageOf({{0x80000000, {2}}})},
       1,
       "lane 1: data at 80000000h goes to 100000001h joined, past FFFFFFFFh"},
      {{ImageOf({{0x3FFFFFFE, {1, 2, 3}}}), ImageOf({{0, {4}}}), ImageOf({{0, {5}}}),
        ImageOf({{0, {6}}})},
       2,
       "lane 0: data at 40000000h goes to 100000000h joined, past FFFFFFFFh"},
  };
  for (const auto& c : cases) {
    const Result<Image> joined = JoinLanes(c.lanes, c.width);
    ASSERT_FALSE(joined.ok());
    EXPECT_EQ(joined.message(), c.message);
  }
  // The last lane's last byte at FFFFFFFFh is the last one there is room for.
  const Result<Image> top =
      JoinLanes(std::vector<Image>{ImageOf({{0x7FFFFFFF, {1}}}), ImageOf({{0x7FFFFFFF, {2}}})}, 1);
  ASSERT_TRUE(top.ok()) << top.message();
  EXPECT_EQ(*top, ImageOf({{0xFFFFFFFE, {1, 2}}}));
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
