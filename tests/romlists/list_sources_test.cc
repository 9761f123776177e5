// Where the lists are found: --lists first, then KAVOR_ROM_LISTS, then the user's folder and
// MAME's Debian folder; a folder's list files; a missing path of the user's refused, a
// missing default one left out; the cache's folder; the lists' stamps.
#include "romlists/list_sources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "romlists_fixture.h"

namespace kavor::romlists {
namespace {
namespace KAVOR_UNITY_ID {

namespace fs = std::filesystem;

// The tests share one tree of files, with a folder for each source, so the folder at the front of
// a found path tells which source it came from.
class ListSourcesTest : public ListFolderTest {
 protected:
  // Among the files are some that must not be found through their folder: notes.txt,
  // sub/deeper.xml, softwarelist.dtd, msx.hsi and readme.txt. The last is alone in its folder,
  // which so has no list in it.
  void SetUp() override {
    for (const char* file :
         {"given/a.xml", "given/B.DAT", "given/d.Xml", "given/notes.txt", "given/sub/deeper.xml",
          "env1/x.dat", "env2/y.xml", "data/kavor/lists/u.dat",
          "home/.local/share/kavor/lists/h.xml", "debian/z.xml", "debian/softwarelist.dtd",
          "debian/msx.hsi", "empty/readme.txt"}) {
      Write(file, "game ( name x )\n");
    }
    fs::create_directories(folder() / "given" / "folder.xml");  // a folder, not a list
    // The link must be listed under its own name in "given", though its target lies in another
    // source's folder.
    fs::create_symlink(folder() / "env2" / "y.xml", folder() / "given" / "link.dat");
  }

  // The files found, each without the test's folder in front.
  std::vector<std::string> Relative(const std::vector<std::string>& files) const {
    // lexically_relative works on the path's text and does not follow links. With fs::relative,
    // link.dat would turn into env2/y.xml and hide which name was found.
    std::vector<std::string> relative;
    for (const std::string& file : files) {
      relative.push_back(fs::path(file).lexically_relative(folder()).string());
    }
    return relative;
  }
};

TEST_F(ListSourcesTest, TheListsComeFromTheFirstSourceThatNamesAny) {
  const std::string given = Path("given");
  // The environment's fields are, in order, KAVOR_ROM_LISTS, XDG_DATA_HOME, HOME and
  // XDG_CACHE_HOME. Expected files are sorted over all the paths by byte value, not by the order
  // of naming: B.DAT precedes a.xml as capitals come first, and env1 precedes env2 although the
  // variable names env2 first. An empty path is an error in --lists but is passed over between the
  // colons of the variable.
  const struct {
    const char* what;
    std::vector<std::string> given;
    ListEnvironment environment;
    std::string debian;
    std::vector<std::string> files;  // relative to the test's folder; empty for a failure
    const char* failure;             // a part of the failure's message
  } cases[] = {
      {"a folder given: its lists in any case, sorted, not its subfolders' nor other files",
       {given},
       {},
       Path("debian"),
       {"given/B.DAT", "given/a.xml", "given/d.Xml", "given/link.dat"},
       nullptr},
      {"a file given, whatever its name",
       {Path("given/notes.txt")},
       {},
       "",
       {"given/notes.txt"},
       nullptr},
      {"each file once, however often it is named",
       {Path("given/a.xml"), given, Path("given/../given/a.xml")},
       {},
       "",
       {"given/B.DAT", "given/a.xml", "given/d.Xml", "given/link.dat"},
       nullptr},
      {"--lists before KAVOR_ROM_LISTS and the defaults",
       {Path("env2")},
       {Path("env1"), Path("data"), Path("home"), ""},
       Path("debian"),
       {"env2/y.xml"},
       nullptr},
      {"KAVOR_ROM_LISTS split on ':', empty parts ignored, before the defaults",
       {},
       {":" + Path("env2") + "::" + Path("env1") + ":", Path("data"), Path("home"), ""},
       Path("debian"),
       {"env1/x.dat", "env2/y.xml"},
       nullptr},
      {"the defaults: XDG_DATA_HOME's folder and Debian's",
       {},
       {"", Path("data"), Path("home"), ""},
       Path("debian"),
       {"data/kavor/lists/u.dat", "debian/z.xml"},
       nullptr},
      {"the defaults: the home's folder without XDG_DATA_HOME",
       {},
       {"", "", Path("home"), ""},
       Path("debian"),
       {"debian/z.xml", "home/.local/share/kavor/lists/h.xml"},
       nullptr},
      {"a relative XDG_DATA_HOME counts as none",
       {},
       {"", "data", Path("home"), ""},
       Path("debian"),
       {"debian/z.xml", "home/.local/share/kavor/lists/h.xml"},
       nullptr},
      {"default folders that are not there are left out",
       {},
       {"", Path("nowhere"), Path("nohome"), ""},
       Path("nodebian"),
       {},
       nullptr},
      {"a missing path given is refused", {given, Path("missing.dat")}, {}, "", {}, "--lists '"},
      {"a missing path of KAVOR_ROM_LISTS is refused",
       {},
       {Path("env1") + ":" + Path("missing"), "", "", ""},
       Path("debian"),
       {},
       "KAVOR_ROM_LISTS '"},
      {"a folder given with no list in it is refused", {Path("empty")}, {}, "", {}, "no ROM list"},
      {"an empty path given is refused", {""}, {}, "", {}, "an empty path"},
  };
  for (const auto& c : cases) {
    const Result<std::vector<std::string>> found = FindListFiles(c.given, c.environment, c.debian);
    // A case with a failure text has no files to compare, so it ends here; an empty list of files
    // with no failure text means success with nothing found.
    if (c.failure) {
      ASSERT_FALSE(found) << c.what;
      EXPECT_NE(found.message().find(c.failure), std::string::npos)
          << c.what << ": " << found.message();
      continue;
    }
    ASSERT_TRUE(found) << c.what << ": " << found.message();
    EXPECT_EQ(Relative(*found), c.files) << c.what;
  }
}

TEST_F(ListSourcesTest, TheMissingPathIsNamed) {
  const std::string missing = Path("missing.dat");
  // The Debian folder is left to its default here. It has no bearing on the result, as a path
  // given is refused before any default counts.
  const Result<std::vector<std::string>> found = FindListFiles({missing}, {});
  ASSERT_FALSE(found);
  EXPECT_EQ(found.message(), "--lists '" + missing + "': no such file or folder");
}

// This needs no fixture: the folder is worked out from the environment's texts, and the paths
// named need not exist. XDG_CACHE_HOME wins if it is absolute, then HOME with .cache added. A
// relative value counts as unset for both, and with neither usable the result is empty.
TEST(ListCacheFolderTest, TheCacheIsXdgCacheHomesOrTheHomes) {
  const struct {
    ListEnvironment environment;
    const char* folder;
  } cases[] = {
      {{"", "", "/home/u", "/var/cache/u"}, "/var/cache/u/kavor"},
      {{"", "", "/home/u", ""}, "/home/u/.cache/kavor"},
      {{"", "", "/home/u", "relative"}, "/home/u/.cache/kavor"},
      {{"", "", "", "/var/cache/u"}, "/var/cache/u/kavor"},
      {{"", "", "", ""}, ""},
      {{"", "", "relative-home", ""}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CacheFolder(c.environment), c.folder)
        << "HOME=" << c.environment.home << " XDG_CACHE_HOME=" << c.environment.xdg_cache_home;
  }
}

TEST_F(ListSourcesTest, StampsTellSizesAndTimesAndTheNewest) {
  const std::string a = Write("stamps/a.dat", "12345");
  const std::string b = Write("stamps/b.dat", "1234567");
  // The times are set from a's own write time, not waited for, so the gap between the files is
  // exactly one hour whatever the clock or file system does.
  const auto now = fs::last_write_time(a);
  fs::last_write_time(a, now - std::chrono::hours(2));
  fs::last_write_time(b, now - std::chrono::hours(1));
  const std::string missing = Path("stamps/missing.dat");

  // Passed out of order, with the missing file in the middle, to show that the result is sorted
  // and that no entry is dropped.
  const std::vector<ListFileStamp> stamps = StampsOf({b, missing, a});
  ASSERT_EQ(stamps.size(), 3u);
  EXPECT_EQ(stamps[0].path, a);  // sorted by path
  EXPECT_EQ(stamps[0].size, 5);
  EXPECT_EQ(stamps[1].path, b);
  EXPECT_EQ(stamps[1].size, 7);
  EXPECT_EQ(stamps[2].path, missing);
  // A missing file keeps its place with the size -1, which cannot be mistaken for an empty file's
  // 0.
  EXPECT_EQ(stamps[2].size, -1);
  // Times are counted in nanoseconds, so one hour is 3,600,000,000,000. The difference is compared
  // because it does not depend on the clock's starting point.
  EXPECT_EQ(stamps[1].modified - stamps[0].modified,
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::hours(1)).count());
  EXPECT_EQ(NewestModification(stamps), stamps[1].modified);
  // With no files there is no newest time, which is told apart from any real time.
  EXPECT_EQ(NewestModification({}), std::nullopt);

  // A relative path is stamped as the absolute one it names.
  const fs::path before = fs::current_path();
  // The working folder belongs to the whole process, so it is put back before the assertions: one
  // that ended the test early would otherwise leave later tests in this folder.
  fs::current_path(folder());
  // Built from current_path and not from folder(), as the system may name the same folder
  // differently, for instance with links resolved. The expected path has no "." part, though the
  // one passed in has.
  const std::string absolute = (fs::current_path() / "stamps" / "a.dat").string();
  const std::vector<ListFileStamp> relative = StampsOf({"stamps/./a.dat"});
  fs::current_path(before);
  ASSERT_EQ(relative.size(), 1u);
  EXPECT_EQ(relative[0].path, absolute);
  EXPECT_EQ(relative[0].size, 5);
  EXPECT_EQ(relative[0].modified, stamps[0].modified);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::romlists
