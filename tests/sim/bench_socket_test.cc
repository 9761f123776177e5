// Bench sockets: a chip taken from an image file (or memory for the run) whenever the card
// leaves idle, each programmed byte written into the image at its offset as it takes; a
// master (no write bit) kept as it is; its part fixed by a `.type` file (or the socket
// emptied) or following the card's set-up.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/bench_socket.h"
#include "sim/chip_table.h"
#include "sim/fault_report.h"
#include "testing/temp_dir.h"
#include "testing/test_machine.h"

namespace kavor::sim {
namespace {
namespace KAVOR_UNITY_ID {

using testing::ReadFile;
using testing::WriteFile;

// Plays reads and programming runs on a simulated card whose sockets are backed by image files,
// and checks the bytes that come back, the files on disk and the faults the card collects. The
// fixture holds a temporary folder and a test machine, and its helpers step the address and pulse
// whatever chips are in the sockets. An image is loaded when the card takes the chip, so tests
// change a file, its mode or its .type file between accesses and expect the next one to notice.
// One test drives a BenchSocket without a card, to cut the file short between two bytes.
std::vector<uint8_t> Pattern(size_t size, int salt = 0) {
  std::vector<uint8_t> bytes(size);
  // Values wrap at 256, so offset 0x123 gives 291 * 7 + 3 = 2040, stored as 0xF8. Another salt
  // shifts each byte by the same amount, so images with salts 1 and 2 differ at every offset.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3 + salt);
  return bytes;
}

std::vector<uint8_t> Text(const std::string& text) {
  // Copies the string by its length, so a zero byte inside it is kept and no terminator is added.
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
    // The counter must be at 0 first, because the pulse helper below reaches its address by
    // counting up from there.
    ResetAddress(c);
    EnterProgramMode(c);
    Pulse2764Byte(address, data);
  }
  // The same from program mode with the counter at 0: the pulse, and the voltage off.
  void Pulse2764Byte(int32_t address, uint8_t data) {
    // The address can only be stepped here, not set: 0x1234 takes 4660 steps.
    for (int32_t a = 0; a < address; ++a) NextAddress(c);
    PulseHere(data);
    VppOff(c);
  }
  // One pulse on the byte at the counter, the voltage left on.
  void PulseHere(uint8_t data) {
    // The data is put up and driven before the chips are enabled and the program line falls, and
    // it is held until that line is high again. The pulse therefore meets one steady value from
    // start to end.
    WriteData(c, data);
    DataDriveOn(c);
    ChipEnablesLow(c);
    ProgramLineLow(c);
    // This wait is on the machine's clock while the program line is low, so it is the width of the
    // pulse.
    c.clock.DelayMs(8);
    ProgramLineHigh(c);
    DataDriveOff(c);
    ChipEnablesHigh(c);
  }
  std::vector<std::string> Summary() const { return FaultSummary(m.card); }

  // Members are destroyed in reverse order, so the machine and its card are gone before the folder
  // that holds their images. `c` refers into `m` and has to come after it.
  testing::TempDir dir;
  testing::TestMachine m;
  Context& c = m.context;
};

TEST_F(BenchSocketTest, TheChipIsThePartTheCardIsSetUpForWithTheFilesBytes) {
  const std::vector<uint8_t> image = Pattern(0x2000);
  WriteFile(Image(1), image);
  m.card.InsertBenchChip(1, Image(1));
  // Set-up 6 is the 2764 one. Neither inserting the chip nor configuring the card opens the image:
  // the part depends on the set-up in force at the first access.
  m.Configure(6);
  EXPECT_EQ(m.card.ChipIn(1), nullptr) << "not consulted yet";
  EXPECT_EQ(m.ReadSocket(1, 0x123), image[0x123]);
  ASSERT_NE(m.card.ChipIn(1), nullptr);
  EXPECT_EQ(m.card.ChipIn(1)->type().part, "2764") << "21 V under the 8 KiB layout";
  // The same socket and file under another set-up become a 16 KiB part. The file ends at 0x1FFF,
  // so 0x2000 is the first byte without data and reads as erased.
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
  // The card is not told about the new file. It is idle between the two reads and loads the image
  // afresh for the second, so offset 0x4000 gives 4 with salt 1 and then 5 with salt 2.
  WriteFile(Image(1), Pattern(0x8000, 2));  // the operator swaps the chip
  EXPECT_EQ(m.ReadSocket(1, 0x4000), Pattern(0x8000, 2)[0x4000]);
  // A missing image stands for a blank chip and is no fault, unlike one that is there but cannot
  // be read.
  std::filesystem::remove(Image(1));
  EXPECT_EQ(m.ReadSocket(1, 0x4000), 0xFF);
  EXPECT_TRUE(m.card.faults().empty());
}

TEST_F(BenchSocketTest, EachProgrammedByteIsInItsImageAsItTakesAndTheRestOfTheFileStays) {
  const std::vector<uint8_t> long_image = Pattern(0x20000);
  WriteFile(Image(1), long_image);
  m.card.InsertBenchChip(1, Image(1));
  // Socket 2 has no image file yet, so the same pulses test writing into an existing file and
  // making a new one.
  m.card.InsertBenchChip(2, Image(2));
  std::vector<int> written;
  m.card.SetWrittenListener([&written](int socket) { written.push_back(socket); });
  m.Configure(7);
  ResetAddress(c);
  EnterProgramMode(c);
  // 64 steps from 0 reach offset 0x40, where the pattern holds 0xC3. Programming 0x00 clears bits
  // there, so the change shows in the file.
  for (int32_t a = 0; a < 0x40; ++a) NextAddress(c);
  PulseHere(0x00);
  // The voltage still on: the byte is in both files already.
  std::vector<uint8_t> expected = long_image;
  // Just this byte may differ: the other 131,071, most of them beyond the end of the 8 KiB part,
  // must survive.
  expected[0x40] = 0x00;
  EXPECT_EQ(ReadFile(Image(1)), expected) << "128 KiB, the 2764A in its first 8 KiB";
  // 0x41 is 65 bytes: 64 erased ones in front and then the programmed byte. The file is not filled
  // up to the size of the chip.
  std::vector<uint8_t> grown(0x41, 0xFF);
  grown[0x40] = 0x00;
  EXPECT_EQ(ReadFile(Image(2)), grown) << "a missing image grows only to the programmed byte";
  // The voltage stays on from the first pulse to VppOff, so both bytes belong to one run and the
  // listener hears of each socket just once.
  NextAddress(c);
  PulseHere(0xFF);  // takes, and changes no cell: no byte written
  EXPECT_EQ(ReadFile(Image(2)), grown);
  VppOff(c);
  EXPECT_EQ(written, (std::vector<int>{1, 2})) << "once each, at the first written byte";
  EXPECT_EQ(WrittenLines(m.card),
            (std::vector<std::string>{"socket 1: written to '" + Image(1).string() + "'",
                                      "socket 2: written to '" + Image(2).string() + "'"}));
  EXPECT_EQ(m.ReadSocket(1, 0x40), 0x00);
  EXPECT_EQ(m.ReadSocket(2, 0x3F), 0xFF) << "the grown file's bytes before it are erased";
  EXPECT_TRUE(m.card.faults().empty());
}

TEST_F(BenchSocketTest, AHugeSparseImageIsReadAndWrittenOnlyInTheChipsBytesAndStaysSparse) {
  constexpr int64_t kGiB = int64_t{1} << 30;
  {
    // The inner block closes the stream, so its bytes are in the file before the size is changed
    // below.
    std::ofstream out(Image(1), std::ios::binary);
    // The chip's own 8 KiB are written as real 0xFF bytes. A hole reads as zeros, and programming
    // clears bits but cannot set them, so 0x5A would not take in a hole.
    const std::vector<uint8_t> erased(0x2000, 0xFF);
    out.write(reinterpret_cast<const char*>(erased.data()), 0x2000);
  }
  // Growing the file this way leaves a hole up to 1 GiB that takes no disk space where the file
  // system supports it.
  std::filesystem::resize_file(Image(1), kGiB);
  m.card.InsertBenchChip(1, Image(1));
  m.Configure(6);
  EXPECT_EQ(m.ReadSocket(1, 0x1FFF), 0xFF);
  Program2764Byte(0x1234, 0x5A);
  EXPECT_EQ(m.ReadSocket(1, 0x1234), 0x5A);
  EXPECT_EQ(std::filesystem::file_size(Image(1)), static_cast<uintmax_t>(kGiB));
  struct stat status {};
  ASSERT_EQ(stat(Image(1).c_str(), &status), 0);
  // st_blocks counts units of 512 bytes whatever the file system's block size. Less than 1 MiB in
  // use shows that the gigabyte was not loaded and written back.
  EXPECT_LT(status.st_blocks * 512, 1 << 20) << "still sparse";
  std::ifstream in(Image(1), std::ios::binary);
  in.seekg(0x1234);
  EXPECT_EQ(in.get(), 0x5A);
  EXPECT_TRUE(m.card.faults().empty());
}

// Another process cuts the image short between two programmed bytes: the image grows again
// from where it now ends, erased up to the next byte, not with the zeros of a hole.
TEST(BenchSocketShrinkTest, AnImageCutShortInTheMiddleOfAWriteGrowsWithErasedBytes) {
  const ChipType* part = FindChip("2764");
  ASSERT_NE(part, nullptr);
  struct Case {
    std::string what;
    int64_t cut_to;
    bool from_signal;
  };
  // The lengths fall at different places among the programmed bytes: 0 loses them all, 0x20 keeps
  // 0x10 and 0x11 but loses 0x40, and 0x101 keeps all three and ends at an odd offset. Each is
  // tried through both ways of saving a byte.
  const std::vector<Case> cases{
      {"emptied", 0, false},          {"emptied, at a signal", 0, true},
      {"cut to 0x20", 0x20, false},   {"cut to 0x20, at a signal", 0x20, true},
      {"cut to 0x101", 0x101, false}, {"cut to 0x101, at a signal", 0x101, true},
  };
  // Bytes programmed before the cut, and the one after it.
  const std::vector<std::pair<int32_t, uint8_t>> before{{0x10, 0x00}, {0x11, 0x5A}, {0x40, 0x12}};
  constexpr int32_t kAfter = 0x1800;
  constexpr uint8_t kAfterValue = 0x3C;
  for (const Case& test : cases) {
    testing::TempDir dir;
    const std::filesystem::path image = dir.path() / "socket1.bin";
    std::vector<uint8_t> expected(0x200, 0xFF);
    WriteFile(image, expected);
    BenchSocket socket(1, image, 0);
    ASSERT_TRUE(socket.Take(part).ok()) << test.what;
    // The cell is changed first and the socket is told afterwards, because it writes what the cell
    // holds. The signal path reports success as 0, the other as a status.
    const auto program = [&](int32_t address, uint8_t value) {
      socket.chip()->SetCell(address, value);
      if (test.from_signal) {
        EXPECT_EQ(socket.CellTookFromSignal(address), 0) << test.what;
      } else {
        EXPECT_TRUE(socket.CellTook(address).ok()) << test.what;
      }
    };
    for (const auto& [address, value] : before) {
      program(address, value);
      expected[static_cast<size_t>(address)] = value;
    }
    // This must hold before the cut, or the comparison after it would say nothing about the cut.
    ASSERT_EQ(ReadFile(image), expected) << test.what;
    std::filesystem::resize_file(image, static_cast<uintmax_t>(test.cut_to));
    program(kAfter, kAfterValue);
    // After a cut to 0x20 the file keeps 32 bytes, is erased from there to 0x17FF and ends with
    // 0x3C at 0x1800, 6145 bytes in all. The byte lost at 0x40 is not written again: it is 0xFF
    // like the rest of the gap.
    expected.resize(static_cast<size_t>(test.cut_to));
    expected.resize(kAfter, 0xFF);
    expected.push_back(kAfterValue);
    EXPECT_EQ(ReadFile(image), expected) << test.what;
    EXPECT_TRUE(socket.written()) << test.what;
    EXPECT_FALSE(socket.unsaved()) << test.what;
  }
}

TEST_F(BenchSocketTest, InMemorySocketsKeepTheirChipsForTheRun) {
  // Without an image path the chip lives in memory, so its bytes have to outlast the idle times at
  // which a socket with a file would load it again.
  m.card.InsertBenchChip(1, std::nullopt);
  m.Configure(6);
  Program2764Byte(0x10, 0x42);
  // A change to a larger part and back must not drop the byte: the cells belong to the socket and
  // the part is only how they are seen.
  m.Configure(15);
  EXPECT_EQ(m.ReadSocket(1, 0x10), 0x42) << "the 27101 image starts with the 2764";
  m.Configure(6);
  EXPECT_EQ(m.ReadSocket(1, 0x10), 0x42);
  EXPECT_TRUE(WrittenLines(m.card).empty()) << "no file was written";
}

// The tests run as root too: a master is a master for root as well.
TEST_F(BenchSocketTest, AMasterWithoutWriteBitsReadsAndAProgramRunLeavesItAsItWasWithAFault) {
  const std::vector<uint8_t> master = Pattern(0x2000, 5);
  WriteFile(Image(1), master);
  // Mode 0444: with no write bit for anyone the file counts as a master, whoever runs the test.
  std::filesystem::permissions(Image(1), std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
  m.card.InsertBenchChip(1, Image(1));
  m.Configure(6);
  for (int32_t a : {0, 0x1000, 0x1FFF}) EXPECT_EQ(m.ReadSocket(1, a), master[a]);
  EXPECT_TRUE(m.card.faults().empty()) << "a master reads fine";

  // Two pulses follow under one unbroken programming voltage, which makes them a single run with a
  // single fault.
  ResetAddress(c);
  EnterProgramMode(c);
  PulseHere(0x00);
  NextAddress(c);
  PulseHere(0x00);
  VppOff(c);
  EXPECT_EQ(m.card.FaultCount(FaultKind::kMasterProgrammed), 1) << "once per run";
  // The master's first byte is 0 * 7 + 3 + 5 = 8, and a pulse of 0x00 would have cleared it had it
  // taken.
  EXPECT_EQ(m.ReadSocket(1, 0), master[0]) << "its cells did not change: its verify fails";
  EXPECT_EQ(ReadFile(Image(1)), master);
  EXPECT_TRUE(WrittenLines(m.card).empty());
  Program2764Byte(0, 0x00);
  EXPECT_EQ(m.card.FaultCount(FaultKind::kMasterProgrammed), 2) << "and again at the next run";
  const std::vector<std::string> summary = Summary();
  ASSERT_EQ(summary.size(), 1u);
  // The text after " at " is left out of this comparison. The part of it that names the chip and
  // its file is looked for separately below.
  EXPECT_EQ(summary[0].substr(0, summary[0].find(" at ")),
            "card fault: program pulses on a master, which is kept as it is: 2 times, socket 1, "
            "first");
  EXPECT_NE(summary[0].find("(2764): '" + Image(1).string() + "' is read-only, its bytes are kept"),
            std::string::npos)
      << summary[0];
}

TEST_F(BenchSocketTest, AByteThatCannotBeWrittenIsAFaultOnceAndTheChipKeepsItForTheRun) {
  m.card.InsertBenchChip(1, Image(1));  // no image yet: a blank chip
  m.Configure(6);
  ResetAddress(c);
  EnterProgramMode(c);
  // Nothing can be created where the image lies (a file stands in the directory's place,
  // which stops even a privileged user).
  const std::filesystem::path moved = dir.path().string() + "-moved";
  // The image's path must stop working after program mode is entered and before the first pulse,
  // so that the write fails and not the taking of the chip.
  std::filesystem::rename(dir.path(), moved);
  WriteFile(dir.path(), {0});
  PulseHere(0x00);
  NextAddress(c);
  PulseHere(0x11);
  VppOff(c);
  EXPECT_EQ(m.card.FaultCount(FaultKind::kImageNotSaved), 1);
  // Both reads happen while the image still cannot be reached. A chip loaded afresh would not hold
  // these values, so one with unsaved bytes has to be kept as it is.
  EXPECT_EQ(m.ReadSocket(1, 0), 0x00) << "the chip holds what it was given";
  EXPECT_EQ(m.ReadSocket(1, 1), 0x11);
  std::filesystem::remove(dir.path());
  std::filesystem::rename(moved, dir.path());
  EXPECT_FALSE(std::filesystem::exists(Image(1)));
  const std::vector<std::string> summary = Summary();
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_NE(summary[0].find("programmed byte not written into its image: 1 time, socket 1"),
            std::string::npos)
      << summary[0];
  EXPECT_NE(summary[0].find((dir.path() / "socket1.bin").string() + ": Not a directory"),
            std::string::npos)
      << summary[0];
}

// Only a user other than root can be refused a file with write bits.
TEST_F(BenchSocketTest, AnImageWithWriteBitsThatThisUserCannotWriteIsABrokenImage) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file with write bits";
  WriteFile(Image(1), Pattern(0x2000));
  // The test's user owns the file, so the owner's bits apply and writing is refused. The group's
  // write bit still makes it no master, which separates this case from a file without write bits.
  std::filesystem::permissions(
      Image(1), std::filesystem::perms::owner_read | std::filesystem::perms::group_write);
  m.card.InsertBenchChip(1, Image(1));
  m.Configure(6);
  EXPECT_EQ(m.ReadSocket(1, 3), 0xFF) << "an empty socket";
  ASSERT_EQ(m.card.faults().size(), 1u);
  EXPECT_EQ(m.card.faults()[0].kind, FaultKind::kImageUnreadable);
  EXPECT_EQ(m.card.faults()[0].detail,
            "'" + Image(1).string() + "' has write permission but cannot be written by this user");
}

TEST_F(BenchSocketTest, AFifoSwappedInForTheImageIsABrokenImageAtOnceAndNothingWaits) {
  WriteFile(Image(1), Pattern(0x2000));
  m.card.InsertBenchChip(1, Image(1));
  m.Configure(6);
  EXPECT_EQ(m.ReadSocket(1, 3), Pattern(0x2000)[3]);
  std::filesystem::remove(Image(1));
  // Opening a FIFO to read normally waits for a writer. None ever comes here, so a plain open
  // would hang the test at the next read.
  ASSERT_EQ(mkfifo(Image(1).c_str(), 0644), 0);
  EXPECT_EQ(m.ReadSocket(1, 3), 0xFF) << "an empty socket";
  ASSERT_EQ(m.card.faults().size(), 1u);
  EXPECT_EQ(m.card.faults()[0].kind, FaultKind::kImageUnreadable);
  EXPECT_EQ(m.card.faults()[0].detail, Image(1).string() + ": not a regular file");
}

TEST_F(BenchSocketTest, AnImageThatCannotBeReadIsAnEmptySocketAndAFault) {
  std::filesystem::create_directory(Image(1));  // no image can be read from a directory
  m.card.InsertBenchChip(1, Image(1));
  m.Configure(6);
  EXPECT_EQ(m.ReadSocket(1, 0), 0xFF);
  EXPECT_EQ(m.card.ChipIn(1), nullptr);
  // One read of the socket is one take, so the failure is reported once for it and the socket
  // counts as empty until the next.
  EXPECT_EQ(m.card.FaultCount(FaultKind::kImageUnreadable), 1) << "once per take";
  EXPECT_EQ(m.ReadSocket(1, 0), 0xFF);
  EXPECT_EQ(m.card.FaultCount(FaultKind::kImageUnreadable), 2) << "taken again, failed again";
}

TEST_F(BenchSocketTest, ATypeFileNaming2764AUnderThe2764SetUpIsDamagedAtTheFirstWrite) {
  WriteFile(Image(1), Pattern(0x2000));
  // The part file overrides the part that the card's set-up would suggest, so a chip with a lower
  // voltage rating can sit under the 21 V set-up.
  WriteFile(dir.path() / "socket1.type", Text("2764A\n"));
  m.card.InsertBenchChip(1, Image(1));
  m.Configure(6);  // the operator selects the 2764: 21 V
  EXPECT_EQ(m.ReadSocket(1, 5), Pattern(0x2000)[5]) << "reading is harmless";
  EXPECT_TRUE(m.card.faults().empty());
  // The damage comes with the programming voltage, not with the set-up alone: the read above gave
  // the right byte, 5 * 7 + 3 = 38, and raised no fault.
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
  // Each of the three reads raises its own fault, and the summary folds them into one line that
  // says 3 times.
  for (int32_t a : {0, 1, 0x7FF}) EXPECT_EQ(m.ReadSocket(2, a), 0xFF);
  const std::vector<std::string> summary = Summary();
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].substr(0, summary[0].find(" at ")),
            "card fault: chip enabled under a socket layout not made for it, reads nothing: "
            "3 times, socket 2, first");
  EXPECT_NE(summary[0].find("in socket 2 (2716)"), std::string::npos) << summary[0];
  // The chip was only misread, not harmed: under set-up 1 the same image gives its byte again, 1 *
  // 7 + 3 = 10.
  m.Configure(1);
  EXPECT_EQ(m.ReadSocket(2, 1), Pattern(0x800)[1]) << "under its own layout it reads";
}

TEST_F(BenchSocketTest, EveryFaultGoesToTheListenerAsALogLineWithTheAccessAndLatches) {
  std::vector<std::string> log;
  m.card.SetFaultListener([&log](const Fault& fault) { log.push_back(FaultLogLine(fault)); });
  // 391h lies inside the card's port range but is odd, so the access is a fault even though no
  // chip is involved.
  m.card.Out(0x391, 0x12);
  ASSERT_EQ(log.size(), 1u);
  // What stands before the first double space is left out, and the rest of the line is compared in
  // full.
  EXPECT_EQ(log[0].substr(log[0].find("  ")),
            "  port access outside 390h-398h or at an odd address  socket 0  out 391H <- 12H  "
            "A=0FH B=FFH C=FFH counter=00000H");
}

TEST_F(BenchSocketTest, ATypeFileSaysEmptyOrIsRefusedInOneShortLine) {
  WriteFile(Image(3), Pattern(0x2000));
  m.card.InsertBenchChip(3, Image(3));
  m.card.InsertBenchChip(4, Image(4));
  // Blanks around the word and a carriage return before the line end must not matter.
  WriteFile(dir.path() / "socket4.type", Text("  empty\r\n"));
  m.Configure(6);
  EXPECT_EQ(m.ReadSocket(4, 0), 0xFF);
  EXPECT_EQ(m.card.ChipIn(4), nullptr) << "nothing in the socket";
  // The pulse goes to all sockets, so socket 3 is programmed too, while the empty socket 4 must
  // not gain an image file.
  Program2764Byte(0, 0x00);
  EXPECT_FALSE(std::filesystem::exists(Image(4))) << "an empty socket takes no pulse";
  EXPECT_TRUE(m.card.faults().empty());

  const std::string file = "'" + (dir.path() / "socket3.type").string() + "'";
  const std::string not_one_line = file + " is not one line of at most 64 characters";
  struct Case {
    std::string text;
    std::string error;  // empty: a chip
  };
  // 60 spaces and "2764" make exactly 64 characters, the most allowed; 65 is refused. One line end
  // may follow the name, but not a second, even with nothing after it. The text with a zero byte
  // is split in two because "\064" in one piece would be read as the octal code for '4', and its
  // length of 5 is given so that it does not stop at the zero.
  const std::vector<Case> cases{
      {"2764\n", ""},
      {std::string(60, ' ') + "2764", ""},
      {std::string(4 << 20, 'x'), not_one_line},
      {std::string(65, 'x'), not_one_line},
      {"2764\n2764\n", not_one_line},
      {"2764\n\n", not_one_line},
      {std::string("27\0"
                   "64",
                   5),
       file + " holds bytes that are no text"},
      {"2764\x1b[2J", file + " holds bytes that are no text"},
      {"2764B", file + " names no chip the bench knows: '2764B' (the chips are " + ChipNames() +
                    ", or empty)"},
  };
  for (const Case& test : cases) {
    WriteFile(dir.path() / "socket3.type", Text(test.text));
    // The file is read directly, not through the card, so the refusals in this loop leave the
    // card's fault list empty.
    const Result<SocketPart> part = ReadTypeFile(dir.path() / "socket3.type");
    if (test.error.empty()) {
      ASSERT_TRUE(part) << part.message();
      EXPECT_EQ(part->part->part, "2764");
    } else {
      // Only the first 70 characters are printed on a failure, because one of the texts is 4 MiB
      // long.
      ASSERT_FALSE(part) << test.text.substr(0, 70);
      EXPECT_EQ(part.message(), test.error);
    }
  }
  ASSERT_EQ(m.card.faults().size(), 0u);
  // The loop leaves "2764B" in socket 3's part file. The card reads it at this next take, and the
  // refusal becomes a fault of the same kind as an unreadable image.
  EXPECT_EQ(m.ReadSocket(3, 0), 0xFF) << "the last case: the socket is empty, a fault";
  ASSERT_EQ(m.card.faults().size(), 1u);
  EXPECT_EQ(m.card.faults()[0].kind, FaultKind::kImageUnreadable);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::sim
