#include "system/program_end.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "system/end_signals.h"
#include "system/temporary_file.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

void Say(const char* text) {
  [[maybe_unused]] const ssize_t n =
      write(STDERR_FILENO, text, std::char_traits<char>::length(text));
}

// The name of the temporary file kept in the child, for the terminal restorer to look for.
char g_temporary_name[PATH_MAX + 1];

// Says whether the temporary file is gone by now, then that the terminal is given back.
void GiveTerminalBack() {
  if (access(g_temporary_name, F_OK) != 0) Say("temporary file removed\n");
  Say("terminal restored\n");
}

// In the child: a temporary file kept, as a save in progress keeps its hidden file.
void KeepATemporaryFile() {
  std::string name = (std::filesystem::temp_directory_path() / "kavor-end-XXXXXX").string();
  const int fd = CreateTemporaryFile(name);
  if (fd < 0) std::_Exit(3);
  close(fd);
  std::strcpy(g_temporary_name, name.c_str());
}

// The temporary file removed first, the terminal last, then the end by the signal itself.
TEST(ProgramEndDeathTest, AnEndSignalRemovesTheTemporaryFileThenGivesTheTerminalBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal_number : {SIGUSR2, SIGPIPE, SIGRTMIN + 1}) {
    EXPECT_EXIT(
        {
          std::signal(signal_number, SIG_DFL);
          InstallEndHandlers();
          SetTerminalRestorer(GiveTerminalBack);
          KeepATemporaryFile();
          std::raise(signal_number);
          Say("still running\n");
        },
        ::testing::KilledBySignal(signal_number), "^temporary file removed\nterminal restored\n$")
        << signal_number;
  }
}

TEST(ProgramEndDeathTest, TerminateRemovesTheTemporaryFileThenGivesTheTerminalBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InstallEndHandlers();
        SetTerminalRestorer(GiveTerminalBack);
        KeepATemporaryFile();
        std::terminate();  // what an exception that nothing catches comes to
      },
      ::testing::KilledBySignal(SIGABRT), "temporary file removed\nterminal restored\n");
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
