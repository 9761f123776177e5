// The chip on its own: cells, loading, the pulse time its bytes need, dead bits, damage,
// fading bits.
#include "sim/chip.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace kavor::sim {
namespace {
namespace KAVOR_UNITY_ID {

// Drives chips directly, with no card, clock or latches in between: each test builds one from a
// part name or a table row plus an optional seed, sets its condition, then pulses or reads it.
// Pulse lengths are passed in as nanoseconds, so this constant scales the microsecond figures of
// the chip table. Results are judged through Cell, which gives what is stored, and Output, which
// gives what a read returns; the two part ways on damaged and fading chips. Exact expectations
// hold because a chip's variation follows from its seed.
constexpr int64_t kUs = 1'000;

TEST(ChipTest, ABlankChipHasTheSizeOfItsPartAndIsErased) {
  const std::vector<std::pair<const char*, int32_t>> sizes{
      {"2716", 0x800},    {"2732A", 0x1000},   {"27C64", 0x2000},  {"27128", 0x4000},
      {"27C256", 0x8000}, {"27512A", 0x10000}, {"27100", 0x20000}, {"27101", 0x20000}};
  for (const auto& [part, size] : sizes) {
    const Chip chip(part);
    EXPECT_EQ(chip.size(), size) << part;
    EXPECT_EQ(chip.cells(), std::vector<uint8_t>(static_cast<size_t>(size), 0xFF)) << part;
  }
  EXPECT_THROW(Chip("2717"), std::invalid_argument);
  EXPECT_THROW(Chip(""), std::invalid_argument);
}

TEST(ChipTest, LoadTakesTheFirstSizeBytesAndErasesPastTheEnd) {
  Chip chip("2716");
  chip.SetCell(5, 0x00);
  chip.Load(std::vector<uint8_t>{1, 2, 3});
  EXPECT_EQ(chip.Cell(0), 1);
  EXPECT_EQ(chip.Cell(2), 3);
  EXPECT_EQ(chip.Cell(3), 0xFF);
  EXPECT_EQ(chip.Cell(5), 0xFF) << "loading replaces every cell";
  // Twice the size of a 2716, with a marker in the last byte that fits, so the checks below show
  // both that the tail is cut and that address 0x800 comes back to cell 0.
  std::vector<uint8_t> long_image(0x1000, 0x11);
  long_image[0x7FF] = 0x22;
  chip.Load(long_image);
  EXPECT_EQ(chip.cells().size(), 0x800u);
  EXPECT_EQ(chip.Cell(0x7FF), 0x22);
  EXPECT_EQ(chip.Cell(0x800), 0x11) << "addresses wrap at the size";
}

TEST(ChipTest, EachHealthyByteNeedsItsOwnSeededShareOfTheCellPulse) {
  for (const ChipType& type : ChipTable()) {
    SCOPED_TRACE(type.part);
    const Chip chip(type, 7);
    const int64_t pulse = type.cell_pulse_us * kUs;
    int64_t least = pulse, most = 0;
    for (int32_t a = 0; a < 0x800; ++a) {
      least = std::min(least, chip.NeededNs(a));
      most = std::max(most, chip.NeededNs(a));
    }
    // Exact equality needs both ends of the spread to turn up within the 0x800 addresses sampled
    // at seed 7; for a 2764 with its 4000 us pulse they are 1,200,000 and 3,600,000 ns.
    EXPECT_EQ(least, pulse * 30 / 100) << "the spread reaches 30%";
    EXPECT_EQ(most, pulse * 90 / 100) << "and 90%, no further";
  }
  // The seed decides, and the same seed repeats.
  const Chip a("2764", 1), b("2764", 1), other("2764", 2);
  int same = 0, differ = 0;
  for (int32_t address = 0; address < 64; ++address) {
    same += a.NeededNs(address) == b.NeededNs(address);
    differ += a.NeededNs(address) != other.NeededNs(address);
  }
  EXPECT_EQ(same, 64);
  // Two seeds may give some bytes the same need by chance, so a few matches among the 64 are
  // tolerated.
  EXPECT_GT(differ, 48);
  EXPECT_NE(SeedOf(1, "dir/socket1.bin"), SeedOf(2, "dir/socket1.bin"));
  EXPECT_NE(SeedOf(1, "dir/socket1.bin"), SeedOf(1, "other/socket1.bin"));
}

TEST(ChipTest, AMarginalChipHasThatShareOfBytesNeedingTwoOrThreePulses) {
  Chip chip("27C256", 3);
  chip.SetWeakShare(20);
  const int64_t pulse = chip.type().cell_pulse_us * kUs;
  int by_pulses[4] = {};
  for (int32_t a = 0; a < chip.size(); ++a) {
    const int64_t need = chip.NeededNs(a);
    // Rounds up: a need of 0.9 pulse counts as 1 and 1.5 as 2. The array has slots 0 to 3, so no
    // need may exceed three pulses.
    by_pulses[(need + pulse - 1) / pulse] += 1;  // whole cell pulses it takes
  }
  EXPECT_EQ(by_pulses[0], 0);
  // Of 32768 bytes, about 26214 should take one pulse and 3276 each two and three, give or take
  // 655.
  EXPECT_NEAR(by_pulses[1], chip.size() * 80 / 100, chip.size() / 50);
  EXPECT_NEAR(by_pulses[2], chip.size() * 10 / 100, chip.size() / 50);
  EXPECT_NEAR(by_pulses[3], chip.size() * 10 / 100, chip.size() / 50);
}

TEST(ChipTest, PulseTimeAddsUpAndStartsAgainAfterAByteTakes) {
  Chip chip("2764", 5);
  chip.SetWeakByte(0, 2);
  const int64_t pulse = 4000 * kUs;
  EXPECT_FALSE(chip.Pulse(0, 0xF0, pulse));
  EXPECT_TRUE(chip.Pulse(0, 0xF0, pulse)) << "a weak byte of two pulses";
  EXPECT_FALSE(chip.Pulse(0, 0x0F, pulse)) << "a new count of two";
  EXPECT_EQ(chip.Cell(0), 0xF0);
  const int64_t need = chip.NeededNs(1);
  // One nanosecond short must fail and the missing one must complete it, which pins the threshold
  // as inclusive.
  EXPECT_FALSE(chip.Pulse(1, 0x00, need - 1));
  EXPECT_TRUE(chip.Pulse(1, 0x00, 1));
  EXPECT_EQ(chip.Cell(1), 0x00);
}

TEST(ChipTest, BitsOnlyGoFromOneToZeroAndDeadBitsKeepTheirValue) {
  Chip chip("2764");
  chip.SetCell(0, 0x3C);
  // Pulse returns true once the time suffices, even though the cell ends at 0x3C & 0xF0 = 0x30 and
  // not at the data asked for.
  EXPECT_TRUE(chip.Pulse(0, 0xF0, 4000 * kUs));
  EXPECT_EQ(chip.Cell(0), 0x30);
  chip.SetDeadBits(1, 0x81);
  EXPECT_TRUE(chip.Pulse(1, 0x00, 4000 * kUs));
  EXPECT_EQ(chip.Cell(1), 0x81);
  EXPECT_TRUE(chip.Pulse(1, 0x00, 40000 * kUs));
  EXPECT_EQ(chip.Cell(1), 0x81) << "never, however long";
}

TEST(ChipTest, ADamagedChipNeverProgramsAndOutputsGarbage) {
  Chip chip("2764A");
  chip.Damage();
  EXPECT_FALSE(chip.Pulse(0, 0x00, 100000 * kUs));
  EXPECT_EQ(chip.Cell(0), 0xFF);
  int garbage = 0;
  // Garbage may equal the cell by coincidence, so only more than half of the 16 addresses must
  // differ.
  for (int32_t a = 0; a < 16; ++a) garbage += chip.Output(a) != chip.Cell(a);
  EXPECT_GT(garbage, 8);
}

// Reads every byte `reads` times: which bits of each byte ever read otherwise than their
// cell, and the sequence of bytes read.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> ReadOften(const Chip& chip, int reads) {
  std::vector<uint8_t> differing(static_cast<size_t>(chip.size()), 0);
  std::vector<uint8_t> sequence;
  for (int read = 0; read < reads; ++read) {
    for (int32_t a = 0; a < chip.size(); ++a) {
      const uint8_t value = chip.Output(a);
      // The mask gathers every bit that ever differed: a cell of 0x5A read once as 0x5B leaves
      // 0x01 set, whatever later reads give.
      differing[static_cast<size_t>(a)] |= value ^ chip.Cell(a);
      sequence.push_back(value);
    }
  }
  return {differing, sequence};
}

TEST(ChipTest, AFadingChipHasExactlyThatManyBitsReadingAtRandomSeededAndTheCellsKeep) {
  Chip chip("2716", 7);
  // 0x5A mixes ones and zeros, so fading is looked for on bits of either value.
  chip.Load(std::vector<uint8_t>(0x800, 0x5A));
  chip.SetFadingBits(5);
  const auto [differing, sequence] = ReadOften(chip, 40);
  int bits = 0;
  for (uint8_t mask : differing) bits += __builtin_popcount(mask);
  EXPECT_EQ(bits, 5) << "each fading bit reads both ways in 40 reads; no other bit ever does";
  EXPECT_EQ(chip.cells(), std::vector<uint8_t>(0x800, 0x5A)) << "what it holds stays";

  Chip again("2716", 7);
  again.Load(std::vector<uint8_t>(0x800, 0x5A));
  again.SetFadingBits(5);
  // Compared from the first read of a fresh chip, since successive reads of one chip vary.
  EXPECT_EQ(ReadOften(again, 40).second, sequence) << "the same seed, the same reads";
  Chip other("2716", 8);
  other.Load(std::vector<uint8_t>(0x800, 0x5A));
  other.SetFadingBits(5);
  EXPECT_NE(ReadOften(other, 40).first, differing) << "another seed, other bits";

  Chip all("2716", 1);
  // Asks for 1,048,576 bits where the chip has 16,384, so the count has to be capped.
  all.SetFadingBits(1 << 20);
  int fading = 0;
  for (uint8_t mask : ReadOften(all, 40).first) fading += __builtin_popcount(mask);
  EXPECT_EQ(fading, 0x800 * 8) << "at most every bit of the chip";
  Chip none("2716", 1);
  none.SetFadingBits(0);
  EXPECT_EQ(ReadOften(none, 2).first, std::vector<uint8_t>(0x800, 0));
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::sim
