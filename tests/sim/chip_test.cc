// The chip on its own: cells, loading, pulse time, dead bits, damage.
#include "sim/chip.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace kavor::sim {
namespace {

constexpr int64_t kMs = 1'000'000;

TEST(ChipTest, ABlankChipHasTheSizeOfItsTypeAndIsErased) {
  const std::vector<std::pair<int, int32_t>> sizes{{1, 0x800},    {3, 0x1000},  {6, 0x2000},
                                                   {8, 0x4000},   {10, 0x8000}, {12, 0x10000},
                                                   {14, 0x20000}, {15, 0x20000}};
  for (const auto& [type, size] : sizes) {
    const Chip chip(type);
    EXPECT_EQ(chip.size(), size) << type;
    EXPECT_EQ(chip.cells(), std::vector<uint8_t>(static_cast<size_t>(size), 0xFF)) << type;
  }
  EXPECT_THROW(Chip(0), std::invalid_argument);
  EXPECT_THROW(Chip(16), std::invalid_argument);
}

TEST(ChipTest, LoadTakesTheFirstSizeBytesAndErasesPastTheEnd) {
  Chip chip(1);
  chip.SetCell(5, 0x00);
  chip.Load(std::vector<uint8_t>{1, 2, 3});
  EXPECT_EQ(chip.Cell(0), 1);
  EXPECT_EQ(chip.Cell(2), 3);
  EXPECT_EQ(chip.Cell(3), 0xFF);
  EXPECT_EQ(chip.Cell(5), 0xFF) << "loading replaces every cell";
  std::vector<uint8_t> long_image(0x1000, 0x11);
  long_image[0x7FF] = 0x22;
  chip.Load(long_image);
  EXPECT_EQ(chip.cells().size(), 0x800u);
  EXPECT_EQ(chip.Cell(0x7FF), 0x22);
  EXPECT_EQ(chip.Cell(0x800), 0x11) << "addresses wrap at the size";
}

TEST(ChipTest, AHealthyByteNeedsTheShortestTrialPulseOfItsType) {
  const std::vector<std::pair<int, int64_t>> needs{
      {1, 12 * kMs}, {2, 12 * kMs}, {3, 5 * kMs}, {6, 4 * kMs}, {7, 4 * kMs}, {8, 2 * kMs},
      {9, 2 * kMs},  {10, kMs},     {13, kMs},    {14, kMs},    {15, kMs}};
  for (const auto& [type, need] : needs) {
    Chip chip(type);
    EXPECT_EQ(chip.NeededNs(0), need) << type;
    EXPECT_FALSE(chip.Pulse(0, 0x00, need - 1)) << type;
    EXPECT_TRUE(chip.Pulse(0, 0x00, 1)) << "time adds up, type " << type;
    EXPECT_EQ(chip.Cell(0), 0x00);
  }
}

TEST(ChipTest, BitsOnlyGoFromOneToZeroAndDeadBitsKeepTheirValue) {
  Chip chip(6);
  chip.SetCell(0, 0x3C);
  EXPECT_TRUE(chip.Pulse(0, 0xF0, 4 * kMs));
  EXPECT_EQ(chip.Cell(0), 0x30);
  chip.SetDeadBits(1, 0x81);
  EXPECT_TRUE(chip.Pulse(1, 0x00, 4 * kMs));
  EXPECT_EQ(chip.Cell(1), 0x81);
  EXPECT_TRUE(chip.Pulse(1, 0x00, 40 * kMs));
  EXPECT_EQ(chip.Cell(1), 0x81) << "never, however long";
}

TEST(ChipTest, TimeStartsAgainAfterAByteTakes) {
  Chip chip(6);
  chip.SetWeakByte(0, 2);
  EXPECT_FALSE(chip.Pulse(0, 0xF0, 4 * kMs));
  EXPECT_TRUE(chip.Pulse(0, 0xF0, 4 * kMs));
  EXPECT_FALSE(chip.Pulse(0, 0x0F, 4 * kMs)) << "a new count of two";
  EXPECT_EQ(chip.Cell(0), 0xF0);
}

TEST(ChipTest, ADamagedChipNeverProgramsAndOutputsGarbage) {
  Chip chip(7);
  chip.Damage();
  EXPECT_FALSE(chip.Pulse(0, 0x00, 100 * kMs));
  EXPECT_EQ(chip.Cell(0), 0xFF);
  int garbage = 0;
  for (int32_t a = 0; a < 16; ++a) garbage += chip.Output(a) != chip.Cell(a);
  EXPECT_GT(garbage, 8);
}

}  // namespace
}  // namespace kavor::sim
