#include "system/program_end.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "system/end_signals.h"

namespace kavor {
namespace {

void Say(const char* text) {
  [[maybe_unused]] const ssize_t n =
      write(STDERR_FILENO, text, std::char_traits<char>::length(text));
}
void RemoveTemporaryFile() {
  Say("temporary file removed\n");
}
void WriteSummary() {
  Say("summary written\n");
}
void NeverAdded() {
  Say("never\n");
}
void GiveTerminalBack() {
  Say("terminal restored\n");
}

// The end steps in their order, the terminal last, then the end by the signal itself.
TEST(ProgramEndDeathTest, AnEndSignalRunsTheStepsInOrderThenGivesTheTerminalBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal_number : {SIGUSR2, SIGPIPE, SIGRTMIN + 1}) {
    EXPECT_EXIT(
        {
          std::signal(signal_number, SIG_DFL);
          InstallEndHandlers();
          SetTerminalRestorer(GiveTerminalBack);
          AddEndStep(RemoveTemporaryFile);
          AddEndStep(NeverAdded);
          AddEndStep(WriteSummary);
          AddEndStep(RemoveTemporaryFile);  // once only
          RemoveEndStep(NeverAdded);
          std::raise(signal_number);
          Say("still running\n");
        },
        ::testing::KilledBySignal(signal_number),
        "^temporary file removed\nsummary written\nterminal restored\n$")
        << signal_number;
  }
}

TEST(ProgramEndDeathTest, TerminateRunsTheStepsThenGivesTheTerminalBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        InstallEndHandlers();
        SetTerminalRestorer(GiveTerminalBack);
        AddEndStep(RemoveTemporaryFile);
        std::terminate();  // what an exception that nothing catches comes to
      },
      ::testing::KilledBySignal(SIGABRT), "temporary file removed\nterminal restored\n");
}

TEST(ProgramEndTest, NoMoreStepsThanTheListHolds) {
  static constexpr EndStep kSteps[] = {
      [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {}, [] {},
  };
  static_assert(std::size(kSteps) == kMaxEndSteps + 1);
  for (size_t i = 0; i < kMaxEndSteps; ++i) AddEndStep(kSteps[i]);
  EXPECT_THROW(AddEndStep(kSteps[kMaxEndSteps]), std::length_error);
  for (const EndStep step : kSteps) RemoveEndStep(step);
  AddEndStep(kSteps[kMaxEndSteps]);
  RemoveEndStep(kSteps[kMaxEndSteps]);
}

}  // namespace
}  // namespace kavor
