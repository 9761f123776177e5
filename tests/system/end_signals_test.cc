#include "system/end_signals.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <vector>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

TEST(EndSignalsTest, EverySignalThatEndsAProgramAndNoOther) {
  std::set<int> expected{SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                         SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                         SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
  // Every real-time signal, the C library's own two below SIGRTMIN included.
  for (int number = 32; number <= SIGRTMAX; ++number) expected.insert(number);
  const std::span<const int> all = EndSignals();
  EXPECT_EQ(std::set<int>(all.begin(), all.end()), expected);
  EXPECT_EQ(all.size(), expected.size()) << "each once";
  for (int number = 1; number < NSIG; ++number) {
    EXPECT_EQ(IsEndSignal(number), expected.count(number) == 1) << number;
  }
  // Stops, continues, a child's end, a resize and urgent data end nothing.
  for (int other :
       {SIGCHLD, SIGCONT, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGWINCH, SIGURG, SIGKILL}) {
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
  for (const int number : {SIGUSR1, 32, 33, SIGRTMAX}) {
    now = EndSignalAction(number);
    EXPECT_EQ(now.sa_handler, Handler) << number;
    EXPECT_TRUE(now.sa_flags & SA_ONSTACK) << number;
    EXPECT_TRUE(sigismember(&now.sa_mask, SIGTERM)) << number;
    EXPECT_TRUE(sigismember(&now.sa_mask, SIGRTMAX)) << number;
    EXPECT_FALSE(sigismember(&now.sa_mask, SIGSEGV)) << "a fault in a handler is not held back";
  }
  stack_t stack{};
  ASSERT_EQ(sigaltstack(nullptr, &stack), 0);
  EXPECT_FALSE(stack.ss_flags & SS_DISABLE) << "an alternate stack is set up";

  RestoreEndSignals(before);
  // As they were: the default, or for the C library's two ignored where the test was started
  // by a posix_spawn (make, ctest), which leaves them so; handled in between all the same.
  for (const int number : {SIGUSR1, 32, 33}) {
    EXPECT_EQ(EndSignalAction(number).sa_handler, before[number].sa_handler) << number;
  }
  EXPECT_EQ(before[SIGUSR1].sa_handler, SIG_DFL);
  sigaction(SIGUSR1, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL) << "the kernel's own action is the default again";
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  signal(SIGHUP, SIG_DFL);
}

// What the handler of the tests below saw: how many signals, and the last one's number.
volatile sig_atomic_t g_handled = 0;
volatile sig_atomic_t g_last = 0;
void Count(int number) {
  g_handled = g_handled + 1;
  g_last = number;
}

// Installs Count on every end signal for the scope of a test.
class Counting {
 public:
  Counting() {
    g_handled = 0;
    g_last = 0;
    struct sigaction action {};
    action.sa_handler = Count;
    before_ = InstallOnEndSignals(action);
  }
  ~Counting() { RestoreEndSignals(before_); }

 private:
  EndSignalActions before_;
};

// The C library's two reach the handler from another process's kill, as the others do.
TEST(EndSignalsTest, TheLibrarysOwnSignalsReachTheHandler) {
  const Counting counting;
  for (const int number : {32, 33, SIGRTMIN, SIGTERM}) {
    const int before = g_handled;
    ASSERT_EQ(kill(getpid(), number), 0) << number;
    EXPECT_EQ(g_handled, before + 1) << number;
    EXPECT_EQ(g_last, number);
  }
}

// A sent end signal waits while a hold lives and comes at its end; so does a crash signal
// another process sent. One the program raises for itself is a fault's and comes at once.
TEST(EndSignalsTest, AHoldKeepsSentSignalsUntilItEnds) {
  struct Case {
    const char* name;
    int number;
    bool from_outside;  // kill(2), as another process sends it; else raise(3)
    bool waits;
  };
  const std::vector<Case> cases{
      {"SIGTERM sent", SIGTERM, true, true},     {"SIGINT raised", SIGINT, false, true},
      {"signal 33 sent", 33, true, true},        {"SIGSEGV sent", SIGSEGV, true, true},
      {"SIGSEGV raised", SIGSEGV, false, false}, {"SIGABRT raised", SIGABRT, false, false},
  };
  const Counting counting;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int before = g_handled;
    {
      const EndSignalHold outer;
      {
        const EndSignalHold inner;
        if (k.from_outside) {
          ASSERT_EQ(kill(getpid(), k.number), 0);
        } else {
          ASSERT_EQ(raise(k.number), 0);
        }
      }
      EXPECT_EQ(g_handled, before + (k.waits ? 0 : 1)) << "the outer hold still lives";
    }
    EXPECT_EQ(g_handled, before + 1);
    EXPECT_EQ(g_last, k.number);
  }
}

TEST(EndSignalsDeathTest, TheLibrarysOwnSignalsEndByTheirDefaultAction) {
  for (const int number : {32, 33}) {
    EXPECT_EXIT(EndByDefaultAction(number), ::testing::KilledBySignal(number), "") << number;
    EXPECT_EXIT(
        {
          const Counting counting;
          EndBySignalWithoutCore(number);
        },
        ::testing::KilledBySignal(number), "")
        << number;
  }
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

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
