#include "hardware/card_idle_guard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "hardware/card_idling.h"
#include "hardware/shadowing_ports.h"
#include "support/sanitized.h"
#include "system/end_signals.h"
#include "testing/telling_ports.h"
#include "testing/test_idling.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

const CardIdling kTestIdling = testing::TestIdling();

using testing::TellingPorts;

// The guard's ports behind their shadow: a write at a signal is told on standard error as
// "out 394=0F", one through Out kept in a list.
struct GuardedParts {
  TellingPorts telling{STDERR_FILENO, "out "};
  CardShadow latches;
};
struct GuardedPorts : GuardedParts, ShadowingPorts {
  GuardedPorts() : ShadowingPorts(telling, kTestIdling, latches) {}
};

void SayHook() {
  TellingPorts::Say("hook\n");
}

// Stands for the terminal's handler: says so, then ends the program by the signal.
void PreviousHandler(int signal_number) {
  TellingPorts::Say("terminal restored\n");
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

TEST(CardIdleGuardDeathTest, AnEndSignalIdlesTheCardThenRunsTheHookThenThePreviousHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal_number : EndSignals()) {
    // The C library's own two, which std::signal and std::raise refuse, have their tests
    // with the end signals' table (tests/system).
    if (signal_number < SIGRTMIN && signal_number >= kFirstRealTimeSignal) continue;
    EXPECT_EXIT(
        {
          std::signal(signal_number, PreviousHandler);
          GuardedPorts ports;
          CardIdleGuard guard(ports, SayHook);
          std::raise(signal_number);
          TellingPorts::Say("still running\n");
        },
        ::testing::KilledBySignal(signal_number),
        "^out 394=0F\nout 396=FF\nout 398=FF\nhook\nterminal restored\n$")
        << signal_number;
  }
}

// The order is the one of the socket layout the shadow's latch B holds at the signal.
TEST(CardIdleGuardDeathTest, TheIdleOrderIsTheOneOfTheLayoutLatchBWasLastGiven) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGTERM, SIG_DFL);
        GuardedPorts ports;
        CardIdleGuard guard(ports);
        ports.Out(0x396, 0xC1);
        std::raise(SIGTERM);
      },
      ::testing::KilledBySignal(SIGTERM), "^out 398=FF\nout 394=0F\nout 396=FF\n$");
}

TEST(CardIdleGuardDeathTest, WithoutAHandlerBeforeTheSignalsDefaultActionEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGTERM, SIG_DFL);
        GuardedPorts ports;
        CardIdleGuard guard(ports);
        std::raise(SIGTERM);
        TellingPorts::Say("still running\n");
      },
      ::testing::KilledBySignal(SIGTERM), "^out 394=0F\nout 396=FF\nout 398=FF\n$");
}

TEST(CardIdleGuardDeathTest, AnIgnoredSignalStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        GuardedPorts ports;
        CardIdleGuard guard(ports);
        std::raise(SIGHUP);
        TellingPorts::Say("still running\n");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "^still running\n$");
}

// A stack overflow leaves no stack for a handler: the card is idled from the alternate one.
#if defined(KAVOR_ADDRESS_SANITIZED)
// AddressSanitizer's handler, chained to, reports the overflow and ends the program its way.
bool EndedByTheCrash(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}
#else
bool EndedByTheCrash(int status) {
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV;
}
#endif

// Goes deeper until `depth` runs out (it never does: the stack does first).
int Recurse(volatile int* depth) {
  volatile char page[4096];
  page[0] = static_cast<char>(*depth);
  *depth = *depth - 1;
  return *depth == 0 ? 0 : Recurse(depth) + page[0];
}

TEST(CardIdleGuardDeathTest, AStackOverflowIdlesTheCardFromTheAlternateStack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        GuardedPorts ports;
        CardIdleGuard guard(ports);
        volatile int depth = 1 << 30;
        Recurse(&depth);
      },
      EndedByTheCrash, "^out 394=0F\nout 396=FF\nout 398=FF\n");
}

TEST(CardIdleGuardTest, AnExceptionLeavingTheScopeIdlesTheCardThroughOut) {
  GuardedPorts ports;
  try {
    CardIdleGuard guard(ports);
    throw std::runtime_error("the terminal is gone");
  } catch (const std::runtime_error&) {
  }
  const std::vector<std::pair<uint16_t, uint8_t>> idle{{0x394, 0x0F}, {0x396, 0xFF}, {0x398, 0xFF}};
  EXPECT_EQ(ports.telling.outs, idle);

  // A normal end leaves the card as the program left it, and the handlers as they were.
  GuardedPorts quiet;
  struct sigaction before {};
  sigaction(SIGTERM, nullptr, &before);
  { CardIdleGuard guard(quiet); }
  EXPECT_TRUE(quiet.telling.outs.empty());
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);

  // One guard at a time.
  CardIdleGuard guard(quiet);
  EXPECT_THROW(CardIdleGuard{quiet}, std::logic_error);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
