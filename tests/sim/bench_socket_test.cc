// Bench sockets: a chip of the configured type whose cells live in an image file (or in
// memory for the run), written back after a programming operation.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "testing/temp_dir.h"
#include "testing/test_machine.h"

namespace kavor::sim {
namespace {

using testing::ReadFile;
using testing::WriteFile;

std::vector<uint8_t> Pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  return bytes;
}

class BenchSocketTest : public ::testing::Test {
 protected:
  std::filesystem::path Image(int socket) const {
    return dir.path() / ("socket" + std::to_string(socket) + ".bin");
  }
  // One 2764-family program pulse long enough for any type of the family, on all sockets,
  // without switching the voltage off (the operation is not over yet).
  void Program2764Byte(int32_t address, uint8_t data) {
    ResetAddress(c);
    EnterProgramMode(c);
    for (int32_t a = 0; a < address; ++a) NextAddress(c);
    WriteData(c, data);
    DataDriveOn(c);
    ChipEnablesLow(c);
    ProgramLineLow(c);
    c.clock.DelayMs(8);
    ProgramLineHigh(c);
    DataDriveOff(c);
    ChipEnablesHigh(c);
  }

  testing::TempDir dir;
  testing::TestMachine m;
  Context& c = m.context;
};

TEST_F(BenchSocketTest, TheChipHasTheConfiguredTypeAndTheFilesBytes) {
  const std::vector<uint8_t> image = Pattern(0x2000);
  WriteFile(Image(1), image);
  m.card.InsertBenchChip(1, Image(1));
  m.Configure(6);
  EXPECT_EQ(m.card.ChipIn(1), nullptr) << "not consulted yet";
  EXPECT_EQ(m.ReadSocket(1, 0x123), image[0x123]);
  ASSERT_NE(m.card.ChipIn(1), nullptr);
  EXPECT_EQ(m.card.ChipIn(1)->type().index, 6) << "21 V: the level after the layout counts";
  EXPECT_EQ(m.card.ChipIn(1)->cells(), image);
  m.Configure(8);
  EXPECT_EQ(m.ReadSocket(1, 0x1FFF), image[0x1FFF]);
  EXPECT_EQ(m.ReadSocket(1, 0x2000), 0xFF) << "a 27128 reads the 8 KiB file, then erased";
  EXPECT_EQ(m.card.ChipIn(1)->type().index, 8);
}

TEST_F(BenchSocketTest, AShortFileReadsErasedPastItsEndAndAMissingFileIsABlankChip) {
  WriteFile(Image(1), {0x10, 0x20, 0x30});
  m.card.InsertBenchChip(1, Image(1));
  m.card.InsertBenchChip(2, Image(2));
  m.Configure(10);
  EXPECT_EQ(m.ReadSocket(1, 2), 0x30);
  EXPECT_EQ(m.ReadSocket(1, 3), 0xFF);
  EXPECT_EQ(m.ReadSocket(1, 0x7FFF), 0xFF);
  EXPECT_EQ(m.ReadSocket(2, 0), 0xFF);
  m.card.Flush();
  EXPECT_EQ(ReadFile(Image(1)).size(), 3u) << "reading writes nothing back";
  EXPECT_FALSE(std::filesystem::exists(Image(2)));
  EXPECT_TRUE(m.card.image_errors().empty());
}

TEST_F(BenchSocketTest, AProgrammedChipIsWrittenBackWithItsSizeWhenTheOperationEnds) {
  WriteFile(Image(1), Pattern(0x20000));
  m.card.InsertBenchChip(1, Image(1));
  m.card.InsertBenchChip(2, Image(2));
  m.Configure(7);
  Program2764Byte(0x40, 0x00);
  EXPECT_FALSE(std::filesystem::exists(Image(2))) << "not before the operation ends";
  VppOff(c);
  std::vector<uint8_t> expected = Pattern(0x2000);
  expected[0x40] = 0x00;
  EXPECT_EQ(ReadFile(Image(1)), expected) << "the 128 KiB file now holds the 2764A";
  std::vector<uint8_t> blank(0x2000, 0xFF);
  blank[0x40] = 0x00;
  EXPECT_EQ(ReadFile(Image(2)), blank) << "created";

  // Another type: its chip is loaded from the file as it is now.
  m.Configure(9);
  EXPECT_EQ(m.ReadSocket(1, 0x40), 0x00);
  EXPECT_EQ(m.ReadSocket(1, 0x2000), 0xFF);
  Program2764Byte(0x2001, 0x55);
  VppOff(c);
  EXPECT_EQ(ReadFile(Image(1)).size(), 0x4000u);
  EXPECT_EQ(ReadFile(Image(1))[0x2001], 0x55);
  EXPECT_TRUE(m.card.image_errors().empty());
}

TEST_F(BenchSocketTest, FlushWritesAProgrammedChipBackBeforeTheOperationEnds) {
  {
    testing::TestMachine bench;
    bench.card.InsertBenchChip(3, Image(3));
    bench.Configure(6);
    ResetAddress(bench.context);
    EnterProgramMode(bench.context);
    WriteData(bench.context, 0x77);
    DataDriveOn(bench.context);
    ChipEnablesLow(bench.context);
    ProgramLineLow(bench.context);
    bench.clock.DelayMs(8);
    ProgramLineHigh(bench.context);
  }  // the card is destroyed here
  const std::vector<uint8_t> image = ReadFile(Image(3));
  ASSERT_EQ(image.size(), 0x2000u);
  EXPECT_EQ(image[0], 0x77);
}

TEST_F(BenchSocketTest, InMemorySocketsKeepTheirChipsForTheRun) {
  m.card.InsertBenchChip(1, std::nullopt);
  m.Configure(6);
  Program2764Byte(0x10, 0x42);
  VppOff(c);
  m.Configure(15);
  EXPECT_EQ(m.ReadSocket(1, 0x10), 0x42) << "the 27101 image starts with the 2764";
  m.Configure(6);
  EXPECT_EQ(m.ReadSocket(1, 0x10), 0x42);
  EXPECT_TRUE(m.card.Flush());
}

TEST_F(BenchSocketTest, AnImageThatCannotBeWrittenIsReported) {
  const std::filesystem::path lost = dir.path() / "missing-dir" / "socket1.bin";
  m.card.InsertBenchChip(1, lost);
  m.Configure(6);
  Program2764Byte(0, 0x00);
  VppOff(c);
  EXPECT_FALSE(m.card.Flush());
  ASSERT_FALSE(m.card.image_errors().empty());
  EXPECT_NE(m.card.image_errors().front().find(lost.string()), std::string::npos);
}

}  // namespace
}  // namespace kavor::sim
