/*
 * Checks which signals count as ending a program, which of them are faults, and how handlers are
 * put on them and taken off again. The install returns the earlier actions, and these must go to
 * RestoreEndSignals, because signal actions belong to the whole test process. Ending by a signal
 * is tried in a death test's child, since it ends the process that calls it.
 */
#include "system/end_signals.h"

#include <gtest/gtest.h>

#include <set>

namespace kavor {
namespace {

TEST(EndSignalsTest, EverySignalThatEndsAProgramAndNoOther) {
  std::set<int> expected{SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                         SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                         SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
  // The real-time signals end a process by default too; SIGRTMIN is a run-time value in glibc,
  // hence a loop and not a list.
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) expected.insert(number);
  const std::span<const int> all = EndSignals();
  EXPECT_EQ(std::set<int>(all.begin(), all.end()), expected);
  // The set above swallows duplicates, so only the size shows a number that is listed twice.
  EXPECT_EQ(all.size(), expected.size()) << "each once";
  for (int number = 1; number < NSIG; ++number) {
    EXPECT_EQ(IsEndSignal(number), expected.count(number) == 1) << number;
  }
  // Stops, continues, a child's end, a resize and urgent data end nothing.
  for (int other :
       {SIGCHLD, SIGCONT, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH, SIGURG, SIGKILL}) {
    // SIGKILL does end a program, but no handler can be installed on it, so it stays out as well.
    EXPECT_FALSE(IsEndSignal(other)) << other;
  }
}

TEST(EndSignalsTest, FaultsAreTheCrashKindAndWaitForNothing) {
  const std::set<int> crashes{SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};
  for (const EndSignal& signal : kEndSignalTable) {
    EXPECT_EQ(signal.kind == EndSignalKind::kCrash, crashes.count(signal.number) == 1)
        << signal.number;
  }
}

void Handler(int) {}

TEST(EndSignalsTest, TheInstallSkipsIgnoredSignalsBlocksTheSentOnesAndPutsAllBack) {
  signal(SIGHUP, SIG_IGN);
  signal(SIGUSR1, SIG_DFL);
  struct sigaction action {};
  action.sa_handler = Handler;
  const EndSignalActions before = InstallOnEndSignals(action);
  struct sigaction now {};
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN) << "ignored at start, as under nohup: stays ignored";
  sigaction(SIGUSR1, nullptr, &now);
  EXPECT_EQ(now.sa_handler, Handler);
  EXPECT_TRUE(now.sa_flags & SA_ONSTACK);
  EXPECT_TRUE(sigismember(&now.sa_mask, SIGTERM));
  EXPECT_TRUE(sigismember(&now.sa_mask, SIGRTMAX));
  // A fault raised while its own signal is blocked kills the process without running the handler.
  EXPECT_FALSE(sigismember(&now.sa_mask, SIGSEGV)) << "a fault in a handler is not held back";
  stack_t stack{};
  ASSERT_EQ(sigaltstack(nullptr, &stack), 0);
  EXPECT_FALSE(stack.ss_flags & SS_DISABLE) << "an alternate stack is set up";

  RestoreEndSignals(before);
  sigaction(SIGUSR1, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  // SIGHUP was set to ignored by this test, so the restore leaves it so; later tests get the
  // default back.
  signal(SIGHUP, SIG_DFL);
}

void DoNothing(int) {}

TEST(EndSignalsDeathTest, EndBySignalWithoutCoreEndsAtOnceThoughTheSignalIsHandledAndBlocked) {
  EXPECT_EXIT(
      {
        signal(SIGUSR1, DoNothing);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, SIGUSR1);
        sigprocmask(SIG_BLOCK, &only, nullptr);
        EndBySignalWithoutCore(SIGUSR1);
      },
      ::testing::KilledBySignal(SIGUSR1), "");
}

}  // namespace
}  // namespace kavor
