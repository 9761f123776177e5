// Bench sockets: a chip taken from an image file (or memory for the run) whenever the card
// leaves idle, written back into the image when the programming voltage goes off; its part
// fixed by a `.type` file or following the card's set-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sim/fault_report.h"
#include "testing/temp_dir.h"
#include "testing/test_machine.h"

namespace kavor::sim {
namespace {

using testing::ReadFile;
using testing::WriteFile;

std::vector<uint8_t> Pattern(size_t size, int salt = 0) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3 + salt);
  return bytes;
}

std::vector<uint8_t> Text(const std::string& text) {
  return {text.begin(), text.end()};
}

class BenchSocketTest : public ::testing::Test {
 protected:
  std::filesystem::path Image(int socket) const {
    return dir.path() / ("socket" + std::to_string(socket) + ".bin");
  }
  // A 2764-family program run of one byte on all sockets: program mode, a pulse long
  // enough for any part of the family, and the voltage switched off.
  void Program2764Byte(int32_t address, uint8_t data) {
    ResetAddress(c);
    EnterProgramMode(c);
    Pulse2764Byte(address, data);
  }
  // The same from program mode with the counter at 0: the pulse, and the voltage off.
  void Pulse2764Byte(int32_t address, uint8_t data) {
    for (int32_t a = 0; a < address; ++a) NextAddress(c);
    WriteData(c, data);
    DataDriveOn(c);
    ChipEnablesLow(c);
    ProgramLineLow(c);
    c.clock.DelayMs(8);
    ProgramLineHigh(c);
    DataDriveOff(c);
    ChipEnablesHigh(c);
    VppOff(c);
  }
  std::vector<std::string> Summary() const { return FaultSummary(m.card); }

  testing::TempDir dir;
  testing::TestMachine m;
  Context& c = m.context;
};

TEST_F(BenchSocketTest, TheChipIsThePartTheCardIsSetUpForWithTheFilesBytes) {
  const std::vector<uint8_t> image = Pattern(0x2000);
  WriteFile(Image(1), image);
  m.card.InsertBenchChip(1, Image(1));
  m.Configure(6);
  EXPECT_EQ(m.card.ChipIn(1), nullptr) << "not consulted yet";
  EXPECT_EQ(m.ReadSocket(1, 0x123), image[0x123]);
  ASSERT_NE(m.card.ChipIn(1), nullptr);
  EXPECT_EQ(m.card.ChipIn(1)->type().part, "2764") << "21 V under the 8 KiB layout";
  m.Configure(9);
  EXPECT_EQ(m.ReadSocket(1, 0x1FFF), image[0x1FFF]);
  EXPECT_EQ(m.ReadSocket(1, 0x2000), 0xFF) << "a 27128A reads the 8 KiB file, then erased";
  EXPECT_EQ(m.card.ChipIn(1)->type().part, "27128A");
  EXPECT_TRUE(m.card.faults().empty());
}

TEST_F(BenchSocketTest, ASwapBetweenTwoReadsGivesTheSecondImageAndADeletedImageIsBlank) {
  WriteFile(Image(1), Pattern(0x8000, 1));
  m.card.InsertBenchChip(1, Image(1));
  m.Configure(11);
  EXPECT_EQ(m.ReadSocket(1, 0x4000), Pattern(0x8000, 1)[0x4000]);
  WriteFile(Image(1), Pattern(0x8000, 2));  // the operator swaps the chip
  EXPECT_EQ(m.ReadSocket(1, 0x4000), Pattern(0x8000, 2)[0x4000]);
  std::filesystem::remove(Image(1));
  EXPECT_EQ(m.ReadSocket(1, 0x4000), 0xFF);
  EXPECT_TRUE(m.card.faults().empty());
}

TEST_F(BenchSocketTest, AProgrammedChipGoesBackIntoItsImageWhichKeepsItsLengthAndTail) {
  const std::vector<uint8_t> long_image = Pattern(0x20000);
  WriteFile(Image(1), long_image);
  m.card.InsertBenchChip(1, Image(1));
  m.card.InsertBenchChip(2, Image(2));
  m.Configure(7);
  Program2764Byte(0x40, 0x00);
  std::vector<uint8_t> expected = long_image;
  expected[0x40] = 0x00;
  EXPECT_EQ(ReadFile(Image(1)), expected) << "128 KiB, the 2764A in its first 8 KiB";
  std::vector<uint8_t> blank(0x2000, 0xFF);
  blank[0x40] = 0x00;
  EXPECT_EQ(ReadFile(Image(2)), blank) << "a missing image is created with the chip's size";
  EXPECT_EQ(m.ReadSocket(1, 0x40), 0x00);
  EXPECT_TRUE(m.card.faults().empty());
}

TEST_F(BenchSocketTest, InMemorySocketsKeepTheirChipsForTheRun) {
  m.card.InsertBenchChip(1, std::nullopt);
  m.Configure(6);
  Program2764Byte(0x10, 0x42);
  m.Configure(15);
  EXPECT_EQ(m.ReadSocket(1, 0x10), 0x42) << "the 27101 image starts with the 2764";
  m.Configure(6);
  EXPECT_EQ(m.ReadSocket(1, 0x10), 0x42);
  EXPECT_TRUE(m.card.Flush());
}

TEST_F(BenchSocketTest, AReadOnlyMasterReadsAndAFailedWriteBackIsReportedNotClaimed) {
  const std::vector<uint8_t> master = Pattern(0x2000, 5);
  WriteFile(Image(1), master);
  std::filesystem::permissions(Image(1), std::filesystem::perms::owner_read);
  m.card.InsertBenchChip(1, Image(1));
  m.Configure(6);
  for (int32_t a : {0, 0x1000, 0x1FFF}) EXPECT_EQ(m.ReadSocket(1, a), master[a]);
  EXPECT_TRUE(m.card.faults().empty()) << "a master reads fine";

  // The run takes the chip; then nothing can be written where the image lies (a file now
  // stands in the directory's place, which stops even a privileged user).
  ResetAddress(c);
  EnterProgramMode(c);
  const std::filesystem::path moved = dir.path().string() + "-moved";
  std::filesystem::rename(dir.path(), moved);
  WriteFile(dir.path(), {0});
  Pulse2764Byte(0x100, 0x00);
  EXPECT_TRUE(m.card.HasFault(FaultKind::kImageNotSaved, 1));
  EXPECT_EQ(m.ReadSocket(1, 0x100), 0x00) << "the chip holds what it was given";
  std::filesystem::remove(dir.path());
  std::filesystem::rename(moved, dir.path());
  EXPECT_EQ(ReadFile(Image(1)), master) << "the master is whole";
  const std::vector<std::string> summary = Summary();
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_NE(summary[0].find("programmed chip not written back to its image: 1 time, socket 1"),
            std::string::npos)
      << summary[0];
  EXPECT_NE(summary[0].find((dir.path() / "socket1.bin").string()), std::string::npos);
}

TEST_F(BenchSocketTest, AnImageThatCannotBeReadIsAnEmptySocketAndAFault) {
  std::filesystem::create_directory(Image(1));  // no image can be read from a directory
  m.card.InsertBenchChip(1, Image(1));
  m.Configure(6);
  EXPECT_EQ(m.ReadSocket(1, 0), 0xFF);
  EXPECT_EQ(m.card.ChipIn(1), nullptr);
  EXPECT_EQ(m.card.FaultCount(FaultKind::kImageUnreadable), 1) << "once per take";
  EXPECT_EQ(m.ReadSocket(1, 0), 0xFF);
  EXPECT_EQ(m.card.FaultCount(FaultKind::kImageUnreadable), 2) << "taken again, failed again";
}

TEST_F(BenchSocketTest, ATypeFileNaming2764AUnderThe2764SetUpIsDamagedAtTheFirstWrite) {
  WriteFile(Image(1), Pattern(0x2000));
  WriteFile(dir.path() / "socket1.type", Text("2764A\n"));
  m.card.InsertBenchChip(1, Image(1));
  m.Configure(6);  // the operator selects the 2764: 21 V
  EXPECT_EQ(m.ReadSocket(1, 5), Pattern(0x2000)[5]) << "reading is harmless";
  EXPECT_TRUE(m.card.faults().empty());
  Program2764Byte(0, 0x00);
  ASSERT_NE(m.card.ChipIn(1), nullptr);
  EXPECT_EQ(m.card.ChipIn(1)->type().part, "2764A");
  EXPECT_TRUE(m.card.ChipIn(1)->damaged());
  EXPECT_NE(m.ReadSocket(1, 5), Pattern(0x2000)[5]) << "a damaged chip reads garbage";
  const std::vector<std::string> summary = Summary();
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].substr(0, summary[0].find(" at ")),
            "card fault: programming voltage above the chip's rating, chip damaged: 1 time, "
            "socket 1, first");
  EXPECT_NE(summary[0].find("in socket 1 (2764A)"), std::string::npos) << summary[0];
}

TEST_F(BenchSocketTest, A2716UnderThe2764LayoutReadsNothingAndTheFaultLineSaysSo) {
  WriteFile(Image(2), Pattern(0x800));
  WriteFile(dir.path() / "socket2.type", Text("2716"));
  m.card.InsertBenchChip(2, Image(2));
  m.Configure(6);
  for (int32_t a : {0, 1, 0x7FF}) EXPECT_EQ(m.ReadSocket(2, a), 0xFF);
  const std::vector<std::string> summary = Summary();
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].substr(0, summary[0].find(" at ")),
            "card fault: chip enabled under a socket layout not made for it, reads nothing: "
            "3 times, socket 2, first");
  EXPECT_NE(summary[0].find("in socket 2 (2716)"), std::string::npos) << summary[0];
  m.Configure(1);
  EXPECT_EQ(m.ReadSocket(2, 1), Pattern(0x800)[1]) << "under its own layout it reads";
}

TEST_F(BenchSocketTest, EveryFaultGoesToTheListenerAsALogLineWithTheAccessAndLatches) {
  std::vector<std::string> log;
  m.card.SetFaultListener([&log](const Fault& fault) { log.push_back(FaultLogLine(fault)); });
  m.card.Out(0x391, 0x12);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].substr(log[0].find("  ")),
            "  port access outside 390h-398h or at an odd address  socket 0  out 391H <- 12H  "
            "A=0FH B=FFH C=FFH counter=00000H");
}

}  // namespace
}  // namespace kavor::sim
