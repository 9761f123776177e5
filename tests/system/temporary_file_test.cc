// The hidden new file of a save in progress is removed on every end of the program but
// SIGKILL: each end signal through the program's real end handler, exit(), and an uncaught
// exception. Each end runs in a child process; the folder is looked at afterwards.
#include "system/temporary_file.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "system/file_replacement.h"
#include "system/posix_disk.h"
#include "system/program_end.h"
#include "testing/temp_dir.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

namespace fs = std::filesystem;

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// In the child: the program's end handlers, a save begun and half written, its hidden file
// there (else the child exits with 3), then the end.
void EndInTheMiddleOfASave(const fs::path& folder, const std::function<void()>& end) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  InstallEndHandlers();
  PosixDisk disk;
  FileReplacement save(disk);
  const std::vector<uint8_t> block(0x8000, 0x5A);
  if (!save.Begin((folder / "f.bin").string(), 0x20000) || !save.Write(block)) std::_Exit(4);
  if (NamesIn(folder).size() != 2) std::_Exit(3);
  end();
  std::_Exit(5);
}

TEST(TemporaryFileTest, EveryEndButSigkillRemovesTheHiddenFileOfASaveInProgress) {
  const struct {
    const char* what;
    std::function<void()> end;
    std::function<bool(int)> ended;
  } cases[] = {
      {"SIGTERM", [] { raise(SIGTERM); }, ::testing::KilledBySignal(SIGTERM)},
      {"SIGINT", [] { raise(SIGINT); }, ::testing::KilledBySignal(SIGINT)},
      {"SIGHUP", [] { raise(SIGHUP); }, ::testing::KilledBySignal(SIGHUP)},
      {"SIGQUIT", [] { raise(SIGQUIT); }, ::testing::KilledBySignal(SIGQUIT)},
      {"exit", [] { std::exit(7); }, ::testing::ExitedWithCode(7)},
      // What an uncaught exception calls (the test framework would catch a thrown one).
      {"std::terminate", [] { std::terminate(); }, ::testing::KilledBySignal(SIGABRT)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    testing::TempDir dir;
    testing::WriteFile(dir.path() / "f.bin", {1, 2, 3});
    EXPECT_EXIT(EndInTheMiddleOfASave(dir.path(), k.end), k.ended, "");
    EXPECT_EQ(NamesIn(dir.path()), (std::vector<std::string>{"f.bin"}));
    EXPECT_EQ(testing::ReadFile(dir.path() / "f.bin"), (std::vector<uint8_t>{1, 2, 3}));
  }
}

TEST(TemporaryFileTest, SigkillAloneLeavesIt) {
  testing::TempDir dir;
  testing::WriteFile(dir.path() / "f.bin", {1, 2, 3});
  EXPECT_EXIT(EndInTheMiddleOfASave(dir.path(), [] { raise(SIGKILL); }),
              ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(NamesIn(dir.path()).size(), 2u) << "the hidden file, which nothing could remove";
}

TEST(TemporaryFileTest, AFileForgottenIsLeftToItsOwner) {
  testing::TempDir dir;
  std::string hidden = (dir.path() / ".x-XXXXXX").string();
  const int fd = CreateTemporaryFile(hidden);
  ASSERT_GE(fd, 0);
  close(fd);
  ForgetTemporaryFile();
  RemoveTemporaryFile();
  EXPECT_TRUE(fs::exists(hidden));
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
