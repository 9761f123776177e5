// An end signal that comes while a file is written over in place tells, once the terminal is
// given back, which file it left partly written; a save whose write in place has ended, or that
// writes a new file beside the old one, tells nothing.
#include "system/partly_written.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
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

void GiveTerminalBack() {
  [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, "terminal restored\n", 18);
}

// How far the save has gone when the signal comes.
enum class Reached { kBegun, kOneBlock, kCommitted };

// In the child: the end handlers as the programs have them, a save of `name` that goes as far
// as `reached`, then the signal.
void SaveThenSignal(const std::string& name, Reached reached, int signal_number) {
  std::signal(signal_number, SIG_DFL);
  InstallEndHandlers();
  SetTerminalRestorer(GiveTerminalBack);
  PosixDisk disk;
  FileReplacement file(disk);
  const std::vector<uint8_t> block(0x100, 0xA5);
  if (!file.Begin(name, 0x200)) std::_Exit(3);
  if (reached != Reached::kBegun && !file.Write(block)) std::_Exit(3);
  if (reached == Reached::kCommitted && (!file.Write(block) || !file.Commit())) std::_Exit(3);
  // The child's folder (its own: see the test) goes before the signal, which leaves no
  // destructor to remove it; the end handlers only name the file, and find their temporary
  // file gone with it.
  std::error_code ignored;
  fs::remove_all(fs::path(name).parent_path(), ignored);
  std::raise(signal_number);
  std::_Exit(4);
}

TEST(PartlyWrittenDeathTest, AnEndSignalTellsOfAFileLeftPartlyWrittenInPlaceOnly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const testing::TempDir dir;
  const fs::path file = dir.path() / "chip.bin";
  // The child makes its own folder (the threadsafe death test runs the test again in it).
  const std::string told =
      "^terminal restored\n[^\n]*: '/[^\n]*/chip\\.bin' was left partly written by the end of "
      "the program; save it again\n$";
  const struct {
    const char* what;
    bool linked;  // a second link: the file is written in place
    Reached reached;
    int signal_number;
    std::string stderr_text;
  } cases[] = {
      {"in place, one block written", true, Reached::kOneBlock, SIGTERM, told},
      {"in place, by SIGHUP", true, Reached::kOneBlock, SIGHUP, told},
      {"in place, nothing written yet", true, Reached::kBegun, SIGTERM, "^terminal restored\n$"},
      {"in place, written whole", true, Reached::kCommitted, SIGTERM, "^terminal restored\n$"},
      {"a new file beside it", false, Reached::kOneBlock, SIGTERM, "^terminal restored\n$"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    testing::WriteFile(file, std::vector<uint8_t>(0x300, 1));
    if (k.linked) fs::create_hard_link(file, dir.path() / "link.bin");
    EXPECT_EXIT(SaveThenSignal(file.string(), k.reached, k.signal_number),
                ::testing::KilledBySignal(k.signal_number), k.stderr_text);
    fs::remove(dir.path() / "link.bin");
  }
}

TEST(PartlyWrittenTest, AForgottenFileIsNotTold) {
  KeepPartlyWritten("x.bin");
  ForgetPartlyWritten();
  ::testing::internal::CaptureStderr();
  TellPartlyWritten();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  KeepPartlyWritten("y.bin");
  ::testing::internal::CaptureStderr();
  TellPartlyWritten();
  TellPartlyWritten();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            std::string(program_invocation_short_name) +
                ": 'y.bin' was left partly written by the end of the program; save it again\n")
      << "told once";
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
