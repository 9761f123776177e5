// Loading a raw file into the buffer: where the bytes go, the check sum, the blocks, the
// sizes that fit and those that do not, and every failure leaving the buffer as it was.
#include "files/load_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "files/file_exists.h"
#include "files/file_name.h"
#include "files_fixture.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// Each test feeds the whole dialogue as one string of keys: the name, Enter, the start address in
// hex, Enter, and a last key for the closing prompt.
class LoadFileTest : public FilesTest {
 protected:
  // Goes through Run, so a key the dialogue leaves unread fails the test as much as a wrong result
  // does.
  void Load(std::string_view keys) { m.Run(LoadFile, keys); }
};

// 10000h bytes from 8000h fill 8000h to 17FFFh, so the load crosses 10000h, where the second of
// its two blocks of 8000h begins.
TEST_F(LoadFileTest, TheFileGoesToTheBufferFromTheStartWithItsSumAcrossTheBanks) {
  const std::vector<uint8_t> bytes = Bytes(0x10000, 3);
  testing::WriteFile(File("fw.bin"), bytes);
  int32_t sum = 0;
  // The sum is kept to 16 bits at each step, as the check sum in the state is expected to be.
  for (uint8_t b : bytes) sum = (sum + b) % 0x10000;

  Load("fw.bin\r8000\r ");
  EXPECT_EQ(m.Buffer(0x8000, 0x10000), bytes);
  // The bytes just before and just after the range must still hold the pattern, which catches a
  // load that is off by one at either end.
  EXPECT_EQ(m.Buffer(0x7FFF, 1)[0], testing::PatternByte(0x7FFF));
  EXPECT_EQ(m.Buffer(0x18000, 1)[0], testing::PatternByte(0x18000));
  EXPECT_EQ(s.BufferStart, 0x8000);
  EXPECT_EQ(s.CheckSum, sum);
  EXPECT_EQ(At(74, 3, 5), FormatHex(sum));
  EXPECT_EQ(disk.reads(), (std::vector<size_t>{0x8000, 0x8000}));
  EXPECT_EQ(s.FileName, "fw.bin");
}

// A file fits when start plus size is at most 20000h. One byte at 1FFFFh makes exactly 20000h and
// loads, while two bytes there make 20001h and are refused. The address may be typed in either
// case.
TEST_F(LoadFileTest, SizesThatFitLoadAndThoseThatDoNotAreRefusedUntouched) {
  const struct {
    size_t size;
    std::string start;
    int32_t at;
    bool fits;
  } cases[] = {
      {0x20000, "", 0, true},       {0x20000, "1", 1, false}, {1, "1FFFF", 0x1FFFF, true},
      {2, "1ffff", 0x1FFFF, false}, {0x20001, "0", 0, false},
  };
  for (const auto& k : cases) {
    // A new machine for each case, since the bells, the screen rows and the untouched pattern
    // would otherwise carry over from the case before.
    DialogueMachine fresh;
    const std::vector<uint8_t> bytes = Bytes(k.size, 0x40);
    testing::WriteFile(File("f.bin"), bytes);
    fresh.Run(LoadFile, "f.bin\r" + k.start + "\r ");
    const std::string what = std::to_string(k.size) + " at " + k.start;
    // The start address is stored before the size is judged, so it is set even when the file is
    // refused.
    EXPECT_EQ(fresh.state().BufferStart, k.at) << what;
    // A size past the buffer's, which FormatHex cannot show, has no size line.
    EXPECT_EQ(fresh.Row(22),
              Padded(k.size <= 0x20000 ? "         file size = " +
                                             FormatHex(static_cast<int32_t>(k.size)) + " bytes...."
                                       : ""))
        << what;
    if (k.fits) {
      EXPECT_EQ(fresh.Buffer(k.at, static_cast<int32_t>(k.size)), bytes) << what;
      EXPECT_EQ(fresh.At(1, 24, 23), "Read disk completed.   ") << what;
    } else {
      EXPECT_EQ(fresh.Row(23), Padded("        ** file size too long **")) << what;
      EXPECT_EQ(fresh.Bells(), 1) << what;
      // 1234h is the sum the machine starts with. A refusal must not clear or recompute it.
      EXPECT_EQ(fresh.state().CheckSum, 0x1234) << what;
      EXPECT_TRUE(fresh.BufferUntouched()) << what;
      EXPECT_EQ(fresh.Row(24), Padded("")) << what;
    }
  }
}

// Files far larger than the buffer, made sparse: the refusal alone, with no size line that
// would show another size (FormatHex wraps at 20000h: 5 GiB would show as blanks).
TEST_F(LoadFileTest, ASizePastTheBuffersIsRefusedWithoutASizeLine) {
  // The sizes sit where a narrower type would go wrong. 7FFFFFFFh is the last that fits a signed
  // 32-bit number and 80000000h the first that does not. 5 GiB + 11 keeps only 4000000Bh in 32
  // bits, and just 11 in the low 17 bits, which would pass for a tiny file that fits.
  constexpr uintmax_t kGiB = uintmax_t{1} << 30;
  for (const uintmax_t size : {uintmax_t{0x20001}, uintmax_t{0x40000}, uintmax_t{0x7FFFFFFF},
                               uintmax_t{0x80000000}, 5 * kGiB, 5 * kGiB + 11}) {
    SCOPED_TRACE(size);
    testing::WriteFile(File("big.bin"), {});
    // Growing the file by its size alone writes no data, so on a file system with sparse files
    // even 5 GiB takes next to no space.
    std::filesystem::resize_file(File("big.bin"), size);
    DialogueMachine fresh;
    fresh.Run(LoadFile, "big.bin\r\r ");
    EXPECT_EQ(fresh.Row(22), Padded(""));
    EXPECT_EQ(fresh.Row(23), Padded("        ** file size too long **"));
    EXPECT_EQ(fresh.Bells(), 1);
    EXPECT_EQ(fresh.Row(24), Padded(""));
    EXPECT_TRUE(fresh.BufferUntouched());
    EXPECT_EQ(fresh.state().CheckSum, 0x1234);
    // The refusal must rest on the size alone, before the first block is asked for.
    EXPECT_TRUE(fresh.disk.reads().empty()) << "nothing read";
  }
}

// The last byte lands at 100h + 8010h - 1 = 810Fh, so 8110h is the first address that must keep
// its pattern.
TEST_F(LoadFileTest, A8010hByteFileIsOneFullBlockAndOneOf10hInOrder) {
  const std::vector<uint8_t> bytes = Bytes(0x8010, 9);
  testing::WriteFile(File("f.bin"), bytes);
  Load("f.bin\r100\r ");
  EXPECT_EQ(disk.reads(), (std::vector<size_t>{0x8000, 0x10}));
  EXPECT_EQ(m.Buffer(0x100, 0x8010), bytes);
  EXPECT_EQ(m.Buffer(0x8110, 1)[0], testing::PatternByte(0x8110));
}

// An empty file is a success, not a failure: the sum goes from 1234h to 0 and the completion line
// appears, though no byte of the buffer changes.
TEST_F(LoadFileTest, AnEmptyFileLoadsNothingAndSetsTheSumTo0) {
  testing::WriteFile(File("empty"), {});
  Load("empty\r\r ");
  EXPECT_TRUE(m.BufferUntouched());
  EXPECT_EQ(s.CheckSum, 0);
  EXPECT_EQ(At(1, 22, 36), "         file size = 0     bytes....");
  EXPECT_EQ(At(1, 24, 23), "Read disk completed.   ");
  EXPECT_EQ(At(74, 3, 5), "0    ");
}

// 258 times 255 is 65790, or 100FEh, and dropping the carry past 16 bits leaves FEh. With 257
// bytes the sum would be FFFFh and nothing would wrap.
TEST_F(LoadFileTest, TwoHundredFiftyEightBytesOfFFhSumToFEh) {
  testing::WriteFile(File("ff"), std::vector<uint8_t>(258, 0xFF));
  Load("ff\r\r ");
  EXPECT_EQ(s.CheckSum, 0x00FE);
  EXPECT_EQ(At(74, 3, 5), "FE   ");
}

// 25 letters are typed and the file on disk has the first 20. The 19-letter name must not be
// found, so the cut name has to match exactly and not as a prefix.
TEST_F(LoadFileTest, ANameIsCutToItsFirst20Characters) {
  testing::WriteFile(File("abcdefghijklmnopqrst"), {0x5A});
  Load("abcdefghijklmnopqrstuvwxy\r\r ");
  EXPECT_EQ(s.FileName, "abcdefghijklmnopqrst");
  EXPECT_EQ(m.Buffer(0, 1)[0], 0x5A);
  EXPECT_TRUE(FileExists(m.context, SystemFileName(m.context, "abcdefghijklmnopqrstuvwxy")));
  EXPECT_FALSE(FileExists(m.context, SystemFileName(m.context, "abcdefghijklmnopqrs")));
}

// An empty name leaves the dialogue without a closing prompt, so the script has no last key, and
// the prompt's row stays blank.
TEST_F(LoadFileTest, EnterAloneEndsAtOnce) {
  m.console.Type("\r");
  LoadFile(m.context);
  EXPECT_EQ(m.console.KeysLeft(), 0u);
  EXPECT_EQ(Row(25), Padded(""));
  EXPECT_EQ(Bells(), 0);
}

// The file has no write bit at all, so a load that opened it for writing too would fail for an
// ordinary user.
TEST_F(LoadFileTest, AReadOnlyFileLoads) {
  testing::WriteFile(File("master.bin"), {1, 2, 3});
  std::filesystem::permissions(
      File("master.bin"), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  Load("master.bin\r10\r ");
  EXPECT_EQ(m.Buffer(0x10, 3), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(s.CheckSum, 6);
}

// The failures of a load that found the file: one message line, a bell, the key, and the
// buffer and its check sum as they were.
struct Failed {
  // The screen row of the message: 22 when the load fails before the size line is shown there, 23
  // when it fails below that line.
  int row;
  std::string message;
};

class LoadFailureTest : public LoadFileTest {
 protected:
  // Looks only at the fixture's own machine m. Tests that make a fresh machine for each case have
  // to repeat these checks on it.
  void ExpectFailed(const Failed& failed) {
    EXPECT_EQ(Row(failed.row), Padded(failed.message));
    EXPECT_EQ(Bells(), 1);
    EXPECT_EQ(At(1, 25, 16), "press any key.. ");
    EXPECT_EQ(Row(24), Padded("")) << "no completion";
    EXPECT_TRUE(m.BufferUntouched());
    EXPECT_EQ(s.CheckSum, 0x1234);
    EXPECT_EQ(At(74, 3, 5), "1234 ") << "the banner's sum as it was";
  }
};

// The script holds only the name and the closing key. Had a start address been asked for, the keys
// would not come out even.
TEST_F(LoadFailureTest, AMissingFileIsNotFound) {
  Load("nothing.bin\r ");
  ExpectFailed({22, "        ** file not found **"});
  EXPECT_EQ(Row(21), Padded("")) << "no start address asked";
}

// Linux lets a directory be opened for reading and fails only the read, so the load has to report
// this case itself. The start address was taken before the open and stays set at 200h.
TEST_F(LoadFailureTest, ADirectoryIsAFailureToOpenNotAnEmptyFile) {
  std::filesystem::create_directory(File("sub"));
  Load("sub\r200\r ");
  ExpectFailed({22, "        ** cannot open: Is a directory **"});
  EXPECT_EQ(s.BufferStart, 0x200);
}

// Opening the pipe can block, while /dev/null opens at once and reads as empty. Both must be
// refused for what they are, not for how they behave.
TEST_F(LoadFailureTest, APipeOrADeviceIsNotAPlainFileAndNoLoadWaitsOnIt) {
  ASSERT_EQ(mkfifo(File("pipe").c_str(), 0666), 0);
  for (const std::string name : {"pipe", "/dev/null"}) {
    SCOPED_TRACE(name);
    DialogueMachine fresh;
    fresh.console.Type(name + "\r\r ");
    // Opening a pipe without a writer would wait for one: the load runs apart, so that a
    // load that waits fails here instead of hanging, and is then given a writer to go on.
    auto load = std::async(std::launch::async, [&] { LoadFile(fresh.context); });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << "the load waits for a writer of the pipe";
      // A non-blocking open for writing succeeds only while a reader has the pipe open or waits in
      // its open. It lets that reader through, and the close then gives it the end of the file.
      close(open(File("pipe").c_str(), O_WRONLY | O_NONBLOCK));
      load.wait();
    }
    // Rethrows whatever the load threw on its own thread, which would otherwise be lost.
    load.get();
    EXPECT_EQ(fresh.Row(22), Padded("        ** cannot open: not a plain file **"));
    EXPECT_EQ(fresh.Bells(), 1);
    EXPECT_EQ(fresh.Row(24), Padded("")) << "no completion";
    EXPECT_TRUE(fresh.BufferUntouched());
    EXPECT_EQ(fresh.state().CheckSum, 0x1234);
  }
}

// The kernel's files (proc's here) are plain files by their mode, but their sizes say nothing
// and their bytes are made as they are read.
TEST_F(LoadFailureTest, AFileOfAPseudoFileSystemIsNotAPlainFile) {
  // The link lies in the test's folder but leads into proc, so the file system has to be judged at
  // the link's target and not at the name typed. The names also have to stay within the 20
  // characters a name is cut to.
  std::filesystem::create_symlink("/proc/self/status", File("status"));
  for (const std::string name : {"/proc/self/comm", "/proc/self/status", "status"}) {
    SCOPED_TRACE(name);
    if (!std::filesystem::exists(name)) GTEST_SKIP() << "no proc file system mounted";
    DialogueMachine fresh;
    fresh.Run(LoadFile, name + "\r\r ");
    EXPECT_EQ(fresh.Row(22), Padded("        ** cannot open: not a plain file **"));
    EXPECT_EQ(fresh.Bells(), 1);
    EXPECT_EQ(fresh.Row(24), Padded("")) << "no completion";
    EXPECT_TRUE(fresh.BufferUntouched());
    EXPECT_EQ(fresh.state().CheckSum, 0x1234);
  }
}

TEST_F(LoadFailureTest, AFileThatMayNotBeReadIsAFailureToOpen) {
  // The superuser opens the file whatever its mode, so the failure this test waits for would not
  // come.
  if (!PermissionBitsHold()) GTEST_SKIP() << "permission bits do not stop this user (root)";
  testing::WriteFile(File("secret"), {1, 2});
  std::filesystem::permissions(File("secret"), std::filesystem::perms::none);
  Load("secret\r\r ");
  ExpectFailed({22, "        ** cannot open: Permission denied **"});
}

// The message takes row 22, where the size line would have stood.
TEST_F(LoadFailureTest, ASizeThatCannotBeTakenEndsBeforeTheSizeLine) {
  testing::WriteFile(File("f.bin"), Bytes(0x100, 1));
  disk.FailNext(DiskStep::kSize, EOVERFLOW);
  Load("f.bin\r\r ");
  ExpectFailed({22, "        ** cannot take the size: Value too large for defined data type **"});
}

// The first 8000h bytes have been read by the time the second read fails, yet the buffer must hold
// none of them. A load may therefore fill the buffer only once the whole file is in hand.
TEST_F(LoadFailureTest, AReadThatFailsInTheSecondBlockLeavesTheBufferWhole) {
  testing::WriteFile(File("f.bin"), Bytes(0x8010, 1));
  disk.FailNext(DiskStep::kRead, EIO, 1);  // the first block reads, the second fails
  Load("f.bin\r\r ");
  ExpectFailed({23, "        ** cannot read: Input/output error **"});
  EXPECT_EQ(At(1, 22, 36), "         file size = 8010  bytes....");
}

// The file got shorter between its size and its read: what it holds now is not that file.
TEST_F(LoadFailureTest, AFileThatShrankBeforeItsReadLeavesTheBufferWhole) {
  // The number of whole reads before the short one: 0 cuts the block of 8000h short, 1 the last
  // block of 10h.
  for (const int reads_before : {0, 1}) {
    SCOPED_TRACE(reads_before == 0 ? "in the first block" : "in the second block");
    DialogueMachine fresh;
    testing::WriteFile(File("f.bin"), Bytes(0x8010, 1));
    fresh.disk.ShortReadNext(8, reads_before);
    fresh.console.Type("f.bin\r\r ");
    LoadFile(fresh.context);
    EXPECT_EQ(fresh.Row(23), Padded("        ** cannot read: the file ended before its size **"));
    EXPECT_EQ(fresh.Row(24), Padded("")) << "no completion";
    EXPECT_TRUE(fresh.BufferUntouched());
    EXPECT_EQ(fresh.state().CheckSum, 0x1234);
  }
}

// Even a failed close counts as a failed load, so the buffer and the sum may change only after the
// close has succeeded. The two reads show that the failure came that late.
TEST_F(LoadFailureTest, ACloseThatFailsAfterTheReadLeavesTheBufferWhole) {
  testing::WriteFile(File("f.bin"), Bytes(0x8010, 1));
  disk.FailNext(DiskStep::kClose, EIO);
  Load("f.bin\r\r ");
  ExpectFailed({23, "        ** cannot close: Input/output error **"});
  EXPECT_EQ(disk.reads().size(), 2u) << "read whole before";
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
