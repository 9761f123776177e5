// A save keeps what the file is to its users beyond its owner and mode: its access ACL and
// its user attributes (user.*), and gives it no ACL it had not, whatever the folder's default
// ACL gives a new file.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/save_file.h"
#include "files_fixture.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

namespace fs = std::filesystem;

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";
constexpr char kOrigin[] = "user.origin";

// An ACL as the kernel takes it in its attribute: a header (version 2), then entries of a
// tag, the permission bits and an id, each little-endian, sorted by tag and id.
struct AclEntry {
  uint16_t tag;
  uint16_t perm;
  uint32_t id;
};
constexpr uint16_t kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
constexpr uint32_t kNoId = 0xFFFFFFFF;

std::vector<char> AclValue(std::initializer_list<AclEntry> entries) {
  std::vector<char> value;
  const auto put = [&value](uint32_t number, int bytes) {
    for (int i = 0; i < bytes; ++i) value.push_back(static_cast<char>(number >> (8 * i)));
  };
  put(2, 4);
  for (const AclEntry& entry : entries) {
    put(entry.tag, 2);
    put(entry.perm, 2);
    put(entry.id, 4);
  }
  return value;
}

// rw- for the owner, r-- for user 12345 and the group, the mask rw-, nothing for others.
const std::vector<char> kAcl = AclValue({{kUserObj, 6, kNoId},
                                         {kUser, 4, 12345},
                                         {kGroupObj, 4, kNoId},
                                         {kMask, 6, kNoId},
                                         {kOther, 0, kNoId}});
// What a folder gives its new files: rwx for user 12345 too.
const std::vector<char> kFolderDefault = AclValue({{kUserObj, 7, kNoId},
                                                   {kUser, 7, 12345},
                                                   {kGroupObj, 5, kNoId},
                                                   {kMask, 7, kNoId},
                                                   {kOther, 5, kNoId}});
const std::vector<char> kOriginValue{'c', 'h', 'i', 'p', ' ', '3'};

bool Set(const fs::path& file, const char* name, const std::vector<char>& value) {
  return setxattr(file.c_str(), name, value.data(), value.size(), 0) == 0;
}

// The attribute's value, none where the file has none.
std::optional<std::vector<char>> Get(const fs::path& file, const char* name) {
  std::vector<char> value(4096);
  const ssize_t size = getxattr(file.c_str(), name, value.data(), value.size());
  if (size < 0) {
    EXPECT_EQ(errno, ENODATA) << name;
    return std::nullopt;
  }
  value.resize(static_cast<size_t>(size));
  return value;
}

class SaveAttributesTest : public FilesTest {
 protected:
  void SetUp() override {
    const fs::path probe = File("probe");
    testing::WriteFile(probe, {});
    if (!Set(probe, kOrigin, kOriginValue)) {
      GTEST_SKIP() << "the file system of " << dir.path()
                   << " takes no user attributes: " << std::strerror(errno);
    }
    if (!Set(probe, kAccessAcl, kAcl)) {
      GTEST_SKIP() << "the file system of " << dir.path()
                   << " takes no ACLs: " << std::strerror(errno);
    }
    fs::remove(probe);
  }
};

TEST_F(SaveAttributesTest, TheAclAndTheUserAttributesAreKeptAndNoAclIsAdded) {
  const struct {
    const char* what;
    bool acl, origin, folder_default;
  } cases[] = {
      {"an ACL", true, false, false},
      {"a user attribute", false, true, false},
      {"both", true, true, false},
      {"both, in a folder with a default ACL", true, true, true},
      {"neither, in a folder with a default ACL", false, false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    fs::create_directory(File("d"));
    const fs::path file = File("d/f.bin");
    testing::WriteFile(file, Bytes(0x300, 5));
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    if (k.acl) {
      ASSERT_TRUE(Set(file, kAccessAcl, kAcl)) << std::strerror(errno);
    }
    if (k.origin) {
      ASSERT_TRUE(Set(file, kOrigin, kOriginValue)) << std::strerror(errno);
    }
    if (k.folder_default) {
      ASSERT_TRUE(Set(File("d"), kDefaultAcl, kFolderDefault)) << std::strerror(errno);
    }
    const fs::perms mode = fs::status(file).permissions();
    const std::optional<std::vector<char>> acl = Get(file, kAccessAcl);
    ASSERT_EQ(acl.has_value(), k.acl);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    DialogueMachine fresh;
    fresh.Run(SaveFile, "d/f.bin\r100\r1FF\r ");
    EXPECT_EQ(fresh.Row(24), Padded("write disk completed.   "));
    EXPECT_EQ(testing::ReadFile(file), fresh.Buffer(0x100, 0x100));
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed over the old one";
    EXPECT_EQ(fs::status(file).permissions(), mode);
    EXPECT_EQ(Get(file, kAccessAcl), acl);
    EXPECT_EQ(Get(file, kOrigin), k.origin ? std::optional(kOriginValue) : std::nullopt);
    EXPECT_EQ(std::distance(fs::directory_iterator(File("d")), fs::directory_iterator()), 1)
        << "nothing left beside it";
    fs::remove_all(File("d"));
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
