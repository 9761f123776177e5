// The signals whose default action ends a program (the table's, and every real-time signal
// from the kernel's first, 32, to SIGRTMAX), as both the terminal's and the card's handlers
// take them: one table, one install routine. A stretch of work that an end signal must not
// interrupt (a simulated card's access, which the signal path's idle writes go through) holds
// the sent end signals until it ends (EndSignalHold).
#pragma once

#include <signal.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace kavor {

// How an end signal comes: sent from outside (or by the terminal), or raised by a fault of
// the program itself, which is handled on the alternate signal stack.
enum class EndSignalKind { kSent, kCrash };

struct EndSignal {
  int number;
  EndSignalKind kind;
};

inline constexpr std::array<EndSignal, 22> kEndSignalTable{{
    {SIGHUP, EndSignalKind::kSent},    {SIGINT, EndSignalKind::kSent},
    {SIGQUIT, EndSignalKind::kSent},   {SIGILL, EndSignalKind::kCrash},
    {SIGTRAP, EndSignalKind::kCrash},  {SIGABRT, EndSignalKind::kCrash},
    {SIGBUS, EndSignalKind::kCrash},   {SIGFPE, EndSignalKind::kCrash},
    {SIGUSR1, EndSignalKind::kSent},   {SIGSEGV, EndSignalKind::kCrash},
    {SIGUSR2, EndSignalKind::kSent},   {SIGPIPE, EndSignalKind::kSent},
    {SIGALRM, EndSignalKind::kSent},   {SIGTERM, EndSignalKind::kSent},
    {SIGSTKFLT, EndSignalKind::kSent}, {SIGXCPU, EndSignalKind::kSent},
    {SIGXFSZ, EndSignalKind::kSent},   {SIGVTALRM, EndSignalKind::kSent},
    {SIGPROF, EndSignalKind::kSent},   {SIGIO, EndSignalKind::kSent},
    {SIGPWR, EndSignalKind::kSent},    {SIGSYS, EndSignalKind::kCrash},
}};
// ...and every real-time signal from the kernel's first (32) to SIGRTMAX, all of the kind
// kSent. The C library keeps 32 and 33, below SIGRTMIN, for its threads (cancellation, and
// the change of identity in every thread at a setuid); its own calls refuse them, so they
// are handled through the system calls directly. The programs run one thread, so glibc never
// sends them one (setuid then changes the one thread's identity by the system call alone),
// and a sender from outside ends the program as any real-time signal does.
inline constexpr int kFirstRealTimeSignal = 32;

// The numbers of every end signal: the table's, then 32 to SIGRTMAX.
std::span<const int> EndSignals();

// Whether `signal_number` is an end signal.
bool IsEndSignal(int signal_number);

// The actions the end signals had before an install, by signal number.
using EndSignalActions = std::array<struct sigaction, NSIG>;

// Puts `action` on every end signal but those ignored (as under nohup), which stay ignored
// (the C library's own two aside: see ReplacedBy);
// while it runs, the other sent end signals wait. Every handler runs on the alternate
// signal stack, which is set up here once when the process has none (a crash by stack
// overflow still reaches its handler). The actions they had before, by signal number.
// (The kernel holds one dispatcher for every end signal, which runs the installed action
// unless an EndSignalHold is in place; a query of the signal's action through sigaction
// therefore sees the dispatcher.)
EndSignalActions InstallOnEndSignals(struct sigaction action);

// Puts back the actions InstallOnEndSignals replaced.
void RestoreEndSignals(const EndSignalActions& before);

// Whether InstallOnEndSignals replaced the signal's action `before`: every end signal's but
// one ignored, except the C library's own two (32 and 33), whose ignored state says nothing of
// the user's wish: the library's posix_spawn leaves them ignored in every program it starts
// (make and ctest start their commands so), and a nohup ignores only SIGHUP.
inline bool ReplacedBy(int signal_number, const struct sigaction& before) {
  const bool librarys = signal_number >= kFirstRealTimeSignal && signal_number < SIGRTMIN;
  return librarys || before.sa_handler != SIG_IGN;
}

// The action an end signal's handler runs now: what the last install or restore put there
// (as sigaction would tell it, were the dispatcher not in its place).
struct sigaction EndSignalAction(int signal_number);

// Runs the action `before` held for the signal, as a chained handler does: its handler, or
// the default action (EndByDefaultAction) when it had none. Async-signal-safe.
void RunPreviousAction(const struct sigaction& before, int signal_number, siginfo_t* info,
                       void* context);

// Ends the program by the signal's default action once the handler calling it returns, so
// that the caller sees how the program ended.
void EndByDefaultAction(int signal_number);

// Ends this process by the signal's default action now, blocked or not, and without a core
// file (the core, if any, is the program's it tells the end of). Should the signal not end
// it, exits with 128 + the signal's number. Async-signal-safe.
[[noreturn]] void EndBySignalWithoutCore(int signal_number);

namespace end_signal_hold {
// How many holds are in place, and the end signals that came meanwhile (bit n - 1 for n).
// One thread: plain loads and stores, with the compiler kept from moving them across the
// held work.
inline std::atomic<int> depth{0};
inline std::atomic<uint64_t> waiting{0};
// Raises the end signals that waited, now that no hold is in place.
void RaiseWaiting() noexcept;
}  // namespace end_signal_hold

// Whether a hold is in place.
inline bool EndSignalsHeld() {
  return end_signal_hold::depth.load(std::memory_order_relaxed) > 0;
}

// While one lives, an end signal sent to the process (by another process, or by the terminal)
// waits, and is raised again as soon as the last hold ends; a fault of the program's own
// (and a crash signal it raised itself) cannot wait and is handled at once. Costs two stores
// and a test, no system call. Holds nest.
class EndSignalHold {
 public:
  EndSignalHold() noexcept {
    end_signal_hold::depth.store(end_signal_hold::depth.load(std::memory_order_relaxed) + 1,
                                 std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  ~EndSignalHold() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const int left = end_signal_hold::depth.load(std::memory_order_relaxed) - 1;
    end_signal_hold::depth.store(left, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (left == 0 && end_signal_hold::waiting.load(std::memory_order_relaxed) != 0) {
      end_signal_hold::RaiseWaiting();
    }
  }
  EndSignalHold(const EndSignalHold&) = delete;
  EndSignalHold& operator=(const EndSignalHold&) = delete;
};

}  // namespace kavor
