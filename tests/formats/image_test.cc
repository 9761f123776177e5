// The sparse image: stretches merged where they meet or overlap, the same byte given twice
// accepted, a contradicting one refused with nothing changed.
#include "formats/image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats_fixture.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// Each case adds its pieces in the listed order to an empty image. In the gap case 10h and 14h are
// held first, then three bytes at 11h reach 13h and touch both, leaving one segment of five bytes.
TEST(ImageTest, PiecesMergeIntoSegments) {
  const struct {
    const char* what;
    std::vector<Piece> pieces;
    // Listed by ascending address whatever the order of adding, since the whole vector is
    // compared.
    std::vector<Segment> segments;
    // An address given twice counts once: 10h-12h and 11h-13h are six bytes added but four held.
    size_t byte_count;
  } cases[] = {
      {"nothing", {}, {}, 0},
      {"an empty piece adds nothing", {{0x10, {}}}, {}, 0},
      {"one piece", {{0x10, {1, 2}}}, {{0x10, {1, 2}}}, 2},
      {"a gap keeps two segments", {{0x10, {1}}, {0x12, {3}}}, {{0x10, {1}}, {0x12, {3}}}, 2},
      {"touching pieces merge", {{0x10, {1}}, {0x11, {2}}}, {{0x10, {1, 2}}}, 2},
      {"out of order", {{0x20, {9}}, {0x10, {1}}}, {{0x10, {1}}, {0x20, {9}}}, 2},
      {"one before touches", {{0x11, {2}}, {0x10, {1}}}, {{0x10, {1, 2}}}, 2},
      {"a piece fills a gap and merges three",
       {{0x10, {1}}, {0x14, {5}}, {0x11, {2, 3, 4}}},
       {{0x10, {1, 2, 3, 4, 5}}},
       5},
      {"the same bytes again", {{0x10, {1, 2, 3}}, {0x11, {2, 3, 4}}}, {{0x10, {1, 2, 3, 4}}}, 4},
      {"a piece over several",
       {{0x11, {2}}, {0x13, {4}}, {0x10, {1, 2, 3, 4, 5}}},
       {{0x10, {1, 2, 3, 4, 5}}},
       5},
      {"the last address", {{0xFFFFFFFF, {7}}}, {{0xFFFFFFFF, {7}}}, 1},
  };
  for (const auto& c : cases) {
    Image image;
    for (const Piece& p : c.pieces) ASSERT_TRUE(image.Add(p.address, p.bytes).ok()) << c.what;
    EXPECT_EQ(image.segments(), c.segments) << c.what;
    EXPECT_EQ(image.byte_count(), c.byte_count) << c.what;
    EXPECT_EQ(image.empty(), c.segments.empty()) << c.what;
    // With no segments, front() and back() would be undefined, so the bounds are compared only for
    // an image that holds data.
    if (!c.segments.empty()) {
      EXPECT_EQ(image.lowest(), c.segments.front().address) << c.what;
      EXPECT_EQ(image.highest(), c.segments.back().last()) << c.what;
    }
  }
}

TEST(ImageTest, RefusedPiecesChangeNothing) {
  const struct {
    const char* what;
    Piece piece;
    // The address named is that of the first clashing byte, not the piece's start: against 1, 2, 3
    // at 10h, the piece 2, 9 at 11h agrees there and clashes at 12h.
    std::string message;
  } cases[] = {
      {"another value at 0011h", {0x11, {2, 9}}, "contradictory values at address 0012h"},
      {"a value before and one contradicting",
       {0x0F, {0, 1, 7}},
       "contradictory values at address 0011h"},
      {"past the last address",
       {0xFFFFFFFF, {1, 2}},
       "data past the last address (FFFFFFFFh) at FFFFFFFFh"},
  };
  for (const auto& c : cases) {
    Image image;
    ASSERT_TRUE(image.Add(0x10, std::vector<uint8_t>{1, 2, 3}).ok());
    // Copied before the refused add, so that a partial change shows: in the second case the 0 for
    // the free address 0Fh comes ahead of the clash and must not stay.
    const Image before = image;
    const Status added = image.Add(c.piece.address, c.piece.bytes);
    ASSERT_FALSE(added.ok()) << c.what;
    EXPECT_EQ(added.message(), c.message) << c.what;
    EXPECT_EQ(image, before) << c.what;
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
