// A save keeps the file it replaces the same file: its owner and group, its other links,
// and the folder it is in, for the superuser and for an ordinary user alike. Where a new
// file could not be that file, the file is written in place, its space reserved first; a
// failure before its first byte leaves it whole, one after it says "partly written".
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/save_file.h"
#include "files_fixture.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

namespace fs = std::filesystem;

// Users that need not exist in the system's list of users: an id is enough for the disk.
constexpr uid_t kUser = 12345, kOtherUser = 12346;
constexpr gid_t kGroup = 12345, kOtherGroup = 12346;

struct Owner {
  uid_t uid;
  gid_t gid;
  bool operator==(const Owner&) const = default;
};

Owner OwnerOf(const fs::path& file) {
  struct stat status {};
  EXPECT_EQ(stat(file.c_str(), &status), 0) << file;
  return {status.st_uid, status.st_gid};
}

void Chown(const fs::path& file, Owner owner) {
  ASSERT_EQ(chown(file.c_str(), owner.uid, owner.gid), 0) << file;
}

class SaveIdentityTest : public FilesTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "giving files to other users needs the superuser";
  }
  void Save(std::string_view keys) { m.Run(SaveFile, keys); }

  const std::vector<uint8_t> kOld = Bytes(0x9000, 0x77);
};

TEST_F(SaveIdentityTest, AnotherUsersFileKeepsItsOwnerGroupAndPermissions) {
  testing::WriteFile(File("theirs.bin"), kOld);
  Chown(File("theirs.bin"), {kUser, kOtherGroup});
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                         fs::perms::group_write;
  fs::permissions(File("theirs.bin"), mode);
  Save("theirs.bin\r100\r1FF\r ");
  EXPECT_EQ(testing::ReadFile(File("theirs.bin")), m.Buffer(0x100, 0x100));
  EXPECT_EQ(OwnerOf(File("theirs.bin")), (Owner{kUser, kOtherGroup}));
  EXPECT_EQ(fs::status(File("theirs.bin")).permissions(), mode);
  EXPECT_EQ(Names(), (std::vector<std::string>{"theirs.bin"}));
}

TEST_F(SaveIdentityTest, AFileWithSeveralLinksIsWrittenInPlaceUnderEveryName) {
  testing::WriteFile(File("one.bin"), kOld);
  fs::create_hard_link(File("one.bin"), File("two.bin"));
  Save("one.bin\r100\r1FF\r ");
  EXPECT_EQ(testing::ReadFile(File("one.bin")), m.Buffer(0x100, 0x100)) << "cut to its length";
  EXPECT_EQ(testing::ReadFile(File("two.bin")), m.Buffer(0x100, 0x100));
  EXPECT_EQ(fs::hard_link_count(File("one.bin")), 2u);
  EXPECT_EQ(At(1, 24, 24), "write disk completed.   ");
  EXPECT_EQ(Names(), (std::vector<std::string>{"one.bin", "two.bin"}));

  DialogueMachine longer;
  longer.Run(SaveFile, "two.bin\r\r\r ");
  EXPECT_EQ(testing::ReadFile(File("one.bin")), longer.Buffer(0, 0x20000));

  DialogueMachine empty;
  empty.Run(SaveFile, "one.bin\r200\r1FF\r ");
  EXPECT_EQ(fs::file_size(File("two.bin")), 0u);
}

// A save written in place that fails: before its first byte the file is whole; from it on the
// message says the file is partly written.
TEST_F(SaveIdentityTest, AFailureInPlaceLeavesTheFileWholeOrSaysItIsPartlyWritten) {
  const struct {
    std::function<void(testing::FaultyDisk&)> fault;
    int row;
    std::string message;
    bool whole;
  } cases[] = {
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kReserve, ENOSPC); }, 23,
       "        ** cannot reserve space: No space left on device **", true},
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kWrite, EIO, 1); }, 24,
       "        ** partly written, cannot write: Input/output error **", false},
      {[](testing::FaultyDisk& d) { d.ShortWriteNext(0x100); }, 24,
       "        ** partly written, cannot write: No space left on device **", false},
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kTruncate, EIO); }, 24,
       "        ** partly written, cannot cut to length: Input/output error **", false},
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kFlush, EIO); }, 24,
       "        ** partly written, cannot write: Input/output error **", false},
      {[](testing::FaultyDisk& d) { d.FailNext(DiskStep::kClose, EDQUOT); }, 24,
       "        ** partly written, cannot close: Disk quota exceeded **", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.message);
    testing::WriteFile(File("old.bin"), kOld);
    fs::create_hard_link(File("old.bin"), File("link.bin"));
    DialogueMachine fresh;
    k.fault(fresh.disk);
    fresh.Run(SaveFile, "old.bin\r\r\r ");
    EXPECT_EQ(fresh.Row(k.row), Padded(k.message));
    EXPECT_EQ(fresh.Bells(), 1);
    EXPECT_EQ(fresh.Row(25), Padded("press any key.. "));
    EXPECT_NE(fresh.Row(24), Padded("write disk completed.   "));
    if (k.whole) {
      EXPECT_EQ(testing::ReadFile(File("link.bin")), kOld);
    } else {
      EXPECT_NE(testing::ReadFile(File("link.bin")), kOld) << "the case writes a byte";
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.bin", "old.bin"})) << "nothing left";
    EXPECT_TRUE(fresh.BufferUntouched());
    fs::remove(File("old.bin"));
    fs::remove(File("link.bin"));
  }
}

// The files an ordinary user (kUser) saves over, each where a new file renamed over it could
// not be it: the folder's owner and mode, the file's owner and mode.
struct UserCase {
  const char* what;
  std::string folder;
  fs::perms folder_mode;
  Owner file_owner;
  fs::perms file_mode;
};

// Runs the save as kUser, in a child process, which exits with 0 when the row shows the text
// and with 1 otherwise.
void SaveAsUser(const std::string& keys, int row = 24,
                const std::string& text = "write disk completed.   ") {
  if (setgroups(0, nullptr) != 0 || setgid(kGroup) != 0 || setuid(kUser) != 0) std::_Exit(2);
  DialogueMachine machine;
  machine.console.Type(keys);
  SaveFile(machine.context);
  std::_Exit(machine.Row(row) == Padded(text) ? 0 : 1);
}

TEST_F(SaveIdentityTest, AnOrdinaryUsersSaveWritesInPlaceWhereARenameCouldNotKeepTheFile) {
  const fs::perms all = fs::perms::all;
  const fs::perms rw_all = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write | fs::perms::others_read |
                           fs::perms::others_write;
  const UserCase cases[] = {
      {"a folder the user may not write",
       "closed",
       fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
           fs::perms::others_read | fs::perms::others_exec,
       {0, 0},
       rw_all},
      {"another user's file in a sticky folder",
       "sticky",
       all | fs::perms::sticky_bit,
       {kOtherUser, kOtherGroup},
       rw_all},
      {"an owner the user cannot give a new file", "open", all, {kOtherUser, kOtherGroup}, rw_all},
      {"a group the user cannot give a new file", "open", all, {kUser, kOtherGroup}, rw_all},
  };
  for (const UserCase& k : cases) {
    SCOPED_TRACE(k.what);
    fs::create_directory(File(k.folder));
    fs::permissions(File(k.folder), k.folder_mode);
    const fs::path file = File(k.folder) / "f.bin";
    testing::WriteFile(file, kOld);
    Chown(file, k.file_owner);
    fs::permissions(file, k.file_mode);

    EXPECT_EXIT(SaveAsUser(k.folder + "/f.bin\r100\r1FF\r "), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(testing::ReadFile(file), m.Buffer(0x100, 0x100));
    EXPECT_EQ(OwnerOf(file), k.file_owner);
    EXPECT_EQ(fs::status(file).permissions(), k.file_mode);
    EXPECT_EQ(std::distance(fs::directory_iterator(File(k.folder)), fs::directory_iterator()), 1)
        << "nothing left beside it";
    fs::remove_all(File(k.folder));
  }
}

TEST_F(SaveIdentityTest, AnOrdinaryUserIsRefusedAFileWithoutWritePermissionForThem) {
  fs::create_directory(File("open"));
  fs::permissions(File("open"), fs::perms::all);
  testing::WriteFile(File("open/f.bin"), kOld);
  fs::permissions(File("open/f.bin"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  EXPECT_EXIT(SaveAsUser("open/f.bin\r\r\r ", 23, "        ** cannot write: Permission denied **"),
              ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(testing::ReadFile(File("open/f.bin")), kOld);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
