// Saving a buffer range to a raw file: the bytes and blocks written, the address entries,
// the file replaced whole (its permissions kept, a symbolic link followed), and every
// failure leaving the file it was to replace, and the folder, as they were.
#include "files/save_file.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/load_file.h"
#include "files_fixture.h"
#include "system/program_end.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

namespace fs = std::filesystem;

class SaveFileTest : public FilesTest {
 protected:
  // For dialogues that run to their end. Tests that stop halfway type the keys themselves and
  // expect ScriptEnd, thrown when the dialogue asks for a key the script no longer has.
  void Save(std::string_view keys) { m.Run(SaveFile, keys); }
};

// The end address is part of the range: 8000h to 17FFFh is 10000h bytes, two blocks of 8000h.
TEST_F(SaveFileTest, ARangeAcrossTheBanksGoesInTwoBlocksAndLoadsBackTheSame) {
  const std::vector<uint8_t> range = m.Buffer(0x8000, 0x10000);
  Save("rt.bin\r8000\r17FFF\r ");
  EXPECT_EQ(testing::ReadFile(File("rt.bin")), range);
  EXPECT_EQ(disk.writes(), (std::vector<size_t>{0x8000, 0x8000}));
  EXPECT_EQ(s.BufferStart, 0x8000);
  EXPECT_EQ(s.CheckSum, 0x1234) << "a save leaves the sum";
  EXPECT_EQ(At(1, 23, 42), "         write file size = 10000 bytes....");

  // Clears the buffer so that the bytes compared below can only have come from the file. The zeros
  // on either side then show that the load wrote nothing outside the range.
  m.memory.buffer().Fill(0);
  m.Run(LoadFile, "rt.bin\r8000\r ");
  EXPECT_EQ(m.Buffer(0x8000, 0x10000), range);
  EXPECT_EQ(m.Buffer(0x7FFF, 1)[0], 0);
  EXPECT_EQ(m.Buffer(0x18000, 1)[0], 0);
}

// Enter alone stands for 0 at the start and 1FFFFh at the end, and the screen shows the values
// taken. 20000h bytes make four blocks of 8000h.
TEST_F(SaveFileTest, EnterAtBothAddressesSavesTheWholeBufferInFourBlocks) {
  Save("all.bin\r\r\r ");
  EXPECT_EQ(testing::ReadFile(File("all.bin")), m.Buffer(0, 0x20000));
  EXPECT_EQ(disk.writes(), (std::vector<size_t>(4, 0x8000)));
  EXPECT_EQ(At(60, 21, 5), "0    ");
  EXPECT_EQ(At(60, 22, 5), "1FFFF");
  EXPECT_EQ(At(1, 23, 42), "         write file size = 20000 bytes....");
}

// The count is end - start + 1, so 100h to 180h gives 81h bytes, and an end one below the start
// gives an empty file. An end of 0 stands for the buffer's last address instead: 1 to 0 saves
// 1FFFFh bytes, not none.
TEST_F(SaveFileTest, EachRangeWritesItsBytes) {
  const struct {
    std::string start, end;
    int32_t from, count;
  } cases[] = {
      {"100", "180", 0x100, 0x81}, {"100", "FF", 0x100, 0}, {"1ffff", "1FFFF", 0x1FFFF, 1},
      {"1", "0", 1, 0x1FFFF},      {"", "0", 0, 0x20000},
  };
  int n = 0;
  for (const auto& k : cases) {
    // A new name for each case, so that no case compares bytes another one wrote.
    const std::string name = "r" + std::to_string(n++);
    Save(name + "\r" + k.start + "\r" + k.end + "\r ");
    const std::string what = k.start + " to " + k.end;
    EXPECT_EQ(testing::ReadFile(File(name)), m.Buffer(k.from, k.count)) << what;
    EXPECT_EQ(At(1, 23, 42), "         write file size = " + FormatHex(k.count) + " bytes....")
        << what;
    EXPECT_EQ(At(1, 24, 24), "write disk completed.   ") << what;
  }
  // Counted over all the cases, since they share one machine: none of these ranges may ring.
  EXPECT_EQ(Bells(), 0);
}

// With a start of 200h, 1FFh is the lowest end taken and means an empty file, while 1FEh rings.
// 20000h lies past the buffer and is refused in silence. ScriptEnd shows that the dialogue was
// still waiting for another end.
TEST_F(SaveFileTest, AnEndMoreThanOneBelowTheStartRingsAndIsAskedAgain) {
  m.console.Type("e.bin\r200\r20000\r");
  EXPECT_THROW(SaveFile(m.context), ScriptEnd);
  EXPECT_EQ(Bells(), 0) << "past the buffer's end is asked again without a sound";
  DialogueMachine below;
  below.console.Type("e.bin\r200\r1FE\r");
  EXPECT_THROW(SaveFile(below.context), ScriptEnd);
  EXPECT_EQ(below.Bells(), 1);
  EXPECT_EQ(below.At(60, 22, 8), "        ") << "the entry cleared for the new try";
  // Neither broken-off dialogue may leave a file, so nothing is created before both addresses are
  // accepted.
  EXPECT_FALSE(fs::exists(File("e.bin")));

  DialogueMachine fresh;
  // The same refused entry followed by a good one: the bell has rung once, and the save goes on
  // with 1FFh.
  fresh.Run(SaveFile, "e.bin\r200\r1FE\r1FF\r ");
  EXPECT_EQ(fresh.Bells(), 1);
  EXPECT_EQ(fresh.At(60, 22, 8), "1FF     ");
  EXPECT_TRUE(fs::exists(File("e.bin")));
  EXPECT_EQ(fs::file_size(File("e.bin")), 0u);
  EXPECT_EQ(fresh.At(1, 23, 42), "         write file size = 0     bytes....");
}

TEST_F(SaveFileTest, ANameIsCutToItsFirst20Characters) {
  Save("abcdefghijklmnopqrstuvwxy\r10\r1F\r ");
  EXPECT_EQ(Names(), (std::vector<std::string>{"abcdefghijklmnopqrst"}));
  EXPECT_EQ(testing::ReadFile(File("abcdefghijklmnopqrst")), m.Buffer(0x10, 0x10));
}

// The keys stop after the name, which freezes the screen at the next question while the
// announcement still stands.
TEST_F(SaveFileTest, OnlyANewFileIsAnnouncedAndTheLineGoesOnceTheWritingStarts) {
  testing::WriteFile(File("old.bin"), {1});
  m.console.Type("new.bin\r");
  EXPECT_THROW(SaveFile(m.context), ScriptEnd);
  EXPECT_EQ(Row(25), Padded("  *** create new file ***"));

  DialogueMachine existing;
  existing.console.Type("old.bin\r");
  EXPECT_THROW(SaveFile(existing.context), ScriptEnd);
  EXPECT_EQ(existing.Row(25), Padded(""));
}

// The old file is 300h bytes and the new one 100h, so any tail of the old bytes left behind would
// show in the comparison.
TEST_F(SaveFileTest, AnExistingFileIsReplacedWholeWithItsPermissions) {
  testing::WriteFile(File("old.bin"), std::vector<uint8_t>(0x300, 0xEE));
  const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(File("old.bin"), kept);
  Save("old.bin\r100\r1FF\r ");
  EXPECT_EQ(testing::ReadFile(File("old.bin")), m.Buffer(0x100, 0x100));
  EXPECT_EQ(fs::status(File("old.bin")).permissions(), kept);
  EXPECT_EQ(Names(), (std::vector<std::string>{"old.bin"}));
}

// Compared with a file made the plain way in the same process rather than with a fixed mode, so
// the result does not hang on the umask the tests run under.
TEST_F(SaveFileTest, ANewFileGetsThePermissionsOfAnyNewFile) {
  testing::WriteFile(File("usual"), {});
  Save("new.bin\r\r10\r ");
  EXPECT_EQ(fs::status(File("new.bin")).permissions(), fs::status(File("usual")).permissions());
}

TEST_F(SaveFileTest, ASymbolicLinkIsFollowedAndItsTargetReplaced) {
  fs::create_directory(File("store"));
  testing::WriteFile(File("store/real.bin"), {9, 9, 9});
  fs::create_symlink("store/real.bin", File("link.bin"));
  // A relative target counts from the link's own folder, so this one means store/made.bin, which
  // does not exist yet. The save has to create it there and keep the link.
  fs::create_symlink("made.bin", File("store/dangling"));
  Save("link.bin\r20\r2F\r ");
  EXPECT_TRUE(fs::is_symlink(File("link.bin")));
  EXPECT_EQ(testing::ReadFile(File("store/real.bin")), m.Buffer(0x20, 0x10));

  DialogueMachine again;
  again.Run(SaveFile, "store/dangling\r30\r3F\r ");
  EXPECT_TRUE(fs::is_symlink(File("store/dangling")));
  EXPECT_EQ(testing::ReadFile(File("store/made.bin")), m.Buffer(0x30, 0x10));
  EXPECT_EQ(again.Row(25), Padded("press any key.. "));
}

// The failures of a save: one message line, a bell, the key; the file it was to replace,
// the folder, the buffer and the check sum as they were.
class SaveFailureTest : public SaveFileTest {
 protected:
  // kOld is a member with an initializer, so it is filled before this body runs, and the folder
  // comes from the base class, made earlier still.
  SaveFailureTest() { testing::WriteFile(File("old.bin"), kOld); }

  void ExpectFailed(int row, const std::string& message) { ExpectFailed(m, row, message); }
  // Holds for saves that must leave old.bin as it was. A test that changes the old file's mode has
  // to make it readable again before calling this.
  void ExpectFailed(const DialogueMachine& on, int row, const std::string& message) {
    EXPECT_EQ(on.Row(row), Padded(message));
    EXPECT_EQ(on.Bells(), 1);
    EXPECT_EQ(on.Row(25), Padded("press any key.. "));
    // Failures from the first write on put their message on row 24 itself, so that row can be
    // required blank only for the earlier ones.
    if (row < 24) {
      EXPECT_EQ(on.Row(24), Padded("")) << "no completion";
    }
    EXPECT_NE(on.Row(24), Padded("write disk completed.   "));
    EXPECT_EQ(testing::ReadFile(File("old.bin")), kOld);
    EXPECT_EQ(Names(), before_) << "nothing left behind";
    EXPECT_TRUE(on.BufferUntouched());
    EXPECT_EQ(on.context.state.CheckSum, 0x1234);
  }
  // To be called after a test has added its own files and before the save, or those files would
  // count as left behind.
  void KeepNames() { before_ = Names(); }

  // 9000h bytes, more than one block and unlike the full buffer's 20000h, so a replaced, cut or
  // partly written file differs from it.
  const std::vector<uint8_t> kOld = Bytes(0x9000, 0x77);
  std::vector<std::string> before_{"old.bin"};
};

TEST_F(SaveFailureTest, AMissingFolderCannotTakeTheFile) {
  Save("nodir/x.bin\r\r\r ");
  ExpectFailed(23, "        ** cannot create: No such file or directory **");
}

// The message stands on row 23, where the size of the write would be shown, so the refusal comes
// before any writing.
TEST_F(SaveFailureTest, ADirectoryIsNotReplaced) {
  fs::create_directory(File("sub"));
  KeepNames();
  Save("sub\r\r\r ");
  ExpectFailed(23, "        ** cannot write: Is a directory **");
  EXPECT_TRUE(fs::is_directory(File("sub")));
}

// Renaming over a file asks for write permission on the folder, not on the file, so the system
// alone would let a read-only file be replaced. The save has to look at the mode bits itself.
TEST_F(SaveFailureTest, AFileWithoutWritePermissionBitsIsRefusedWhoeverSaves) {
  // Read-only for the superuser too, who may write any file.
  for (const fs::perms mode : {fs::perms::owner_read, fs::perms::none,
                               fs::perms::owner_read | fs::perms::owner_exec |
                                   fs::perms::group_read | fs::perms::others_read}) {
    SCOPED_TRACE(static_cast<int>(mode));
    fs::permissions(File("old.bin"), mode);
    DialogueMachine fresh;
    fresh.Run(SaveFile, "old.bin\r\r\r ");
    EXPECT_EQ(fs::status(File("old.bin")).permissions(), mode);
    // The check reads the old file back: an ordinary user needs the owner's read bit for it.
    fs::permissions(File("old.bin"), fs::perms::owner_read, fs::perm_options::add);
    ExpectFailed(fresh, 23, "        ** cannot write: Permission denied **");
  }
}

// A rename would put an ordinary file in place of the pipe or, for the superuser, of the device
// itself. The link shows that the check applies to what a link leads to.
TEST_F(SaveFailureTest, ADeviceOrAPipeIsNotAPlainFile) {
  ASSERT_EQ(mkfifo(File("pipe").c_str(), 0666), 0);
  fs::create_symlink("/dev/null", File("null"));
  KeepNames();
  for (const std::string name : {"pipe", "null", "/dev/null"}) {
    SCOPED_TRACE(name);
    DialogueMachine fresh;
    fresh.Run(SaveFile, name + "\r\r\r ");
    ExpectFailed(fresh, 23, "        ** cannot write: not a plain file **");
  }
  EXPECT_TRUE(fs::is_fifo(File("pipe")));
}

// The kernel's files: /proc/self/comm may be written (it names the process), status not.
TEST_F(SaveFailureTest, AFileOfAPseudoFileSystemIsNotAPlainFile) {
  if (!fs::exists("/proc/self/comm")) GTEST_SKIP() << "no proc file system mounted";
  fs::create_symlink("/proc/self/comm", File("comm"));
  KeepNames();
  // Read before the saves, because a write to this file would rename the running process.
  const std::vector<uint8_t> comm = testing::ReadFile("/proc/self/comm");
  for (const std::string name : {"/proc/self/comm", "/proc/self/status", "comm"}) {
    SCOPED_TRACE(name);
    DialogueMachine fresh;
    fresh.Run(SaveFile, name + "\r\rF\r ");
    ExpectFailed(fresh, 23, "        ** cannot write: not a plain file **");
    EXPECT_EQ(testing::ReadFile("/proc/self/comm"), comm) << "the process's name as it was";
  }
}

// The cases follow the order of the steps. Only a failed create reports on row 23, and the later
// ones report on row 24, below the size line. A short write carries no error of its own and is
// reported as a full disk.
TEST_F(SaveFailureTest, EachStepThatFailsEndsTheSaveWithTheSystemsReason) {
  const struct {
    // Applied to the disk of the case's fresh machine, so a fault that is set for one case cannot
    // reach the next.
    std::function<void(testing::FaultyDisk&)> fault;
    int row;
    std::string message;
  } cases[] = {
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kCreate, ENOSPC); }, 23,
       "        ** cannot create: No space left on device **"},
      {[](testing::FaultyDisk& d) { d.ShortWriteNext(0x100); }, 24,
       "        ** cannot write: No space left on device **"},
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kWrite, EIO, 1); }, 24,
       "        ** cannot write: Input/output error **"},
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kFlush, EIO); }, 24,
       "        ** cannot write: Input/output error **"},
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kClose, EDQUOT); }, 24,
       "        ** cannot close: Disk quota exceeded **"},
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kRename, EROFS); }, 24,
       "        ** cannot rename: Read-only file system **"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.message);
    DialogueMachine fresh;
    k.fault(fresh.disk);
    fresh.Run(SaveFile, "old.bin\r\r\r ");
    ExpectFailed(fresh, k.row, k.message);
  }
}

// The list holds the size asked for, 8000h, not the part the disk took. One entry means that
// neither the rest of the block nor the next block was tried.
TEST_F(SaveFailureTest, AShortWriteIsNeverTriedAgain) {
  disk.ShortWriteNext(0x10);
  Save("old.bin\r\r\r ");
  EXPECT_EQ(disk.writes(), (std::vector<size_t>{0x8000}));
  ExpectFailed(24, "        ** cannot write: No space left on device **");
}

// Tells a file written in place, which keeps its inode, from a new file renamed over it, which has
// another. It follows symbolic links.
ino_t InodeOf(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(stat(file.c_str(), &status), 0) << file;
  return status.st_ino;
}

// A rename refused as across mounts (a file bind-mounted on the target: EBUSY, or from
// another file system: EXDEV) writes the new bytes into the old file in place instead.
TEST_F(SaveFailureTest, ARenameRefusedAcrossMountsWritesTheFileInPlace) {
  for (const int error_number : {EBUSY, EXDEV}) {
    SCOPED_TRACE(error_number);
    // Written anew in each round, since the round before has replaced its bytes.
    testing::WriteFile(File("old.bin"), kOld);
    const ino_t inode = InodeOf(File("old.bin"));
    DialogueMachine fresh;
    fresh.disk.FailNext(DiskStep::kRename, error_number);
    fresh.Run(SaveFile, "old.bin\r100\r1FF\r ");
    EXPECT_EQ(fresh.Row(24), Padded("write disk completed.   "));
    EXPECT_EQ(fresh.Bells(), 0);
    EXPECT_TRUE(fresh.disk.in_place_opened());
    // The old file held 9000h bytes and the range is 100h, so writing in place is not enough: the
    // file must also be cut, or old bytes would follow the new ones.
    EXPECT_EQ(testing::ReadFile(File("old.bin")), fresh.Buffer(0x100, 0x100)) << "cut to length";
    EXPECT_EQ(InodeOf(File("old.bin")), inode) << "the same file";
    EXPECT_EQ(Names(), before_) << "the new file gone";
  }
}

// Where the copy in place fails, before its first byte the old file is whole; from it on the
// message says that it is partly written. The new file goes either way.
TEST_F(SaveFailureTest, ACopyInPlaceThatFailsSaysWhetherTheFileIsPartlyWritten) {
  const struct {
    std::function<void(testing::FaultyDisk&)> fault;
    std::string message;
    bool whole;
  } cases[] = {
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kReserve, ENOSPC); },
       "        ** cannot reserve space: No space left on device **", true},
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kRead, EIO); },
       "        ** cannot read: Input/output error **", true},
      // The save's own four blocks, then the copy's second.
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kWrite, EIO, 5); },
       "        ** partly written, cannot write: Input/output error **", false},
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kTruncate, EIO); },
       "        ** partly written, cannot cut to length: Input/output error **", false},
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kFlush, EIO, 1); },
       "        ** partly written, cannot write: Input/output error **", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.message);
    testing::WriteFile(File("old.bin"), kOld);
    DialogueMachine fresh;
    // Two faults wait on the same disk: the refused rename sends the save into the copy, and the
    // case's own fault then strikes there. The faults for write and flush skip the calls the save
    // makes before the rename.
    fresh.disk.FailNext(DiskStep::kRename, EBUSY);
    k.fault(fresh.disk);
    fresh.Run(SaveFile, "old.bin\r\r\r ");
    EXPECT_EQ(fresh.Row(24), Padded(k.message));
    EXPECT_EQ(fresh.Bells(), 1);
    EXPECT_EQ(fresh.Row(25), Padded("press any key.. "));
    if (k.whole) {
      EXPECT_EQ(testing::ReadFile(File("old.bin")), kOld);
    } else {
      EXPECT_NE(testing::ReadFile(File("old.bin")), kOld) << "the case writes a byte";
    }
    EXPECT_EQ(Names(), before_) << "the new file gone";
    EXPECT_TRUE(fresh.BufferUntouched());
  }
}

// A file bind-mounted on the one saved, as a container's `-v file:file` gives it: no file can
// be renamed over it, and it is written in place.
TEST_F(SaveFailureTest, ABindMountedFileIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "a bind mount needs the superuser";
  fs::create_directory(File("host"));
  testing::WriteFile(File("host/real.bin"), kOld);
  // A file can be mounted only on a file that exists, so an empty one serves as the mount point.
  testing::WriteFile(File("mounted.bin"), {});
  if (mount(File("host/real.bin").c_str(), File("mounted.bin").c_str(), nullptr, MS_BIND,
            nullptr) != 0) {
    GTEST_SKIP() << "the system refuses the bind mount: " << std::strerror(errno);
  }
  Save("mounted.bin\r200\r2FF\r ");
  EXPECT_EQ(Row(24), Padded("write disk completed.   "));
  EXPECT_EQ(testing::ReadFile(File("mounted.bin")), m.Buffer(0x200, 0x100));
  // Listed while the mount still stands. The checks up to the unmount do not stop the test when
  // they fail, so the unmount is reached and the folder can be removed afterwards.
  const std::vector<std::string> names = Names();
  EXPECT_EQ(umount2(File("mounted.bin").c_str(), MNT_DETACH), 0);
  // Read through its own path once the mount is gone, which shows that the bytes went into the
  // mounted file and not into the empty one beneath it.
  EXPECT_EQ(testing::ReadFile(File("host/real.bin")), m.Buffer(0x200, 0x100));
  EXPECT_EQ(names, (std::vector<std::string>{"host", "mounted.bin", "old.bin"}))
      << "the new file gone";
}

// Runs the save in a child process whose files may not grow past 64 KiB (`ulimit -f 64`), the
// end handlers in place as in the programs: it exits with 0 when the row shows the text and
// with 1 otherwise; a SIGXFSZ that ended it would be its death.
void SaveUnderFileSizeLimit(const std::string& keys, int row, const std::string& text) {
  const rlimit limit{64 * 1024, 64 * 1024};
  // Exit code 2 marks a limit that could not be set, apart from the 1 for a wrong row.
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
  // Passing the limit raises SIGXFSZ, whose default action ends the process. Only when the signal
  // does not kill does the write return its error, so the handlers must be in place before the
  // save.
  InstallEndHandlers();
  DialogueMachine machine;
  machine.console.Type(keys);
  SaveFile(machine.context);
  // Leaves at once, without running destructors or exit handlers in the child.
  std::_Exit(machine.Row(row) == Padded(text) ? 0 : 1);
}

// The whole buffer is 20000h bytes. Two blocks of 8000h reach the limit of 10000h exactly, and the
// third cannot be written.
TEST_F(SaveFailureTest, AFileSizeLimitFailsTheSaveAsAFullDiskDoesAndEndsNothing) {
  const struct {
    const char* what;
    std::string keys;
    std::string message;
  } cases[] = {
      {"the old file replaced", "old.bin\r\r\r ", "        ** cannot write: File too large **"},
      {"a new file", "new.bin\r\r\r ", "        ** cannot write: File too large **"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EXIT(SaveUnderFileSizeLimit(k.keys, 24, k.message), ::testing::ExitedWithCode(0), "");
    // The child works in the same folder as this process, so what it left there can be checked
    // from here.
    EXPECT_EQ(testing::ReadFile(File("old.bin")), kOld);
    EXPECT_EQ(Names(), before_) << "nothing left behind";
  }
  // Within the limit the same save goes through.
  EXPECT_EXIT(SaveUnderFileSizeLimit("small.bin\r\rFFFF\r ", 24, "write disk completed.   "),
              ::testing::ExitedWithCode(0), "");
  // 0 to FFFFh is 10000h bytes, exactly the limit, which must still pass. The child's buffer held
  // the same pattern as m's, so m can stand in for it.
  EXPECT_EQ(testing::ReadFile(File("small.bin")), m.Buffer(0, 0x10000));
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
