#include "hardware/card_guardian.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "hardware/card_idle_guard.h"
#include "system/end_signals.h"

namespace kavor {

namespace {

// What the guardian shares with the program: its shadow of latch A.
struct SharedLatch {
  std::atomic<uint8_t> latch_a;
};
static_assert(std::atomic<uint8_t>::is_always_lock_free);

// The terminal's settings before the program touched it; none when standard input is no
// terminal.
struct SavedTerminal {
  bool saved = false;
  termios modes{};
};

SavedTerminal SaveTerminal() {
  SavedTerminal terminal;
  terminal.saved = tcgetattr(STDIN_FILENO, &terminal.modes) == 0;
  return terminal;
}

// Called with every signal blocked: from the background, a blocked SIGTTOU lets it through.
void RestoreTerminal(const SavedTerminal& terminal) {
  if (terminal.saved) tcsetattr(STDIN_FILENO, TCSANOW, &terminal.modes);
}

// What both processes need to end the card's work: async-signal-safe data only.
struct Guard {
  Ports* ports = nullptr;
  std::array<PortWrite, CardIdleGuard::kMaxWrites> idle{};
  size_t idle_count = 0;
  VoltageLatch voltage{};
  SharedLatch* shared = nullptr;
  SavedTerminal terminal;
  pid_t guardian = 0;
  pid_t program = 0;

  bool VoltageOn() const { return (shared->latch_a.load() & voltage.on_bits) != 0; }

  void IdleCard() const {
    for (size_t i = 0; i < idle_count; ++i) ports->OutFromSignal(idle[i].port, idle[i].value);
  }
};

void BlockEverySignal(sigset_t* before = nullptr) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, before);
}

// The card idled, the terminal's settings back, then the end by the program's signal.
[[noreturn]] void EndAfterTheProgram(const Guard& guard, int signal_number) {
  guard.IdleCard();
  RestoreTerminal(guard.terminal);
  EndBySignalWithoutCore(signal_number);
}

// Stops the guardian by the signal that stopped the program (the shell sees the job stop),
// and continues the program once the guardian is continued.
void StopAlongside(const Guard& guard, int stop_signal) {
  if (stop_signal == SIGSTOP) {
    raise(SIGSTOP);
  } else {
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    struct sigaction before {};
    sigaction(stop_signal, &stop, &before);
    raise(stop_signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, stop_signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);  // stops here until continued
    sigprocmask(SIG_BLOCK, &only, nullptr);
    sigaction(stop_signal, &before, nullptr);
  }
  kill(guard.program, SIGCONT);
}

// Takes every change of the program's state; returns only while it lives.
void FollowProgram(const Guard& guard) {
  for (;;) {
    int status = 0;
    const pid_t changed = waitpid(guard.program, &status, WNOHANG | WUNTRACED | WCONTINUED);
    if (changed <= 0) return;
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) EndAfterTheProgram(guard, WTERMSIG(status));
    if (!WIFSTOPPED(status)) continue;
    if (guard.VoltageOn()) {
      // Idling and going on would switch the voltage back on at the next latch write.
      kill(guard.program, SIGKILL);
      while (waitpid(guard.program, &status, 0) < 0 && errno == EINTR) {
      }
      EndAfterTheProgram(guard, SIGKILL);
    }
    StopAlongside(guard, WSTOPSIG(status));
  }
}

// The guardian's life: every signal is blocked and taken here in turn.
[[noreturn]] void RunGuardian(const Guard& guard) {
  sigset_t all;
  sigfillset(&all);
  for (;;) {
    siginfo_t info{};
    const int signal_number = sigwaitinfo(&all, &info);
    if (signal_number < 0) continue;
    if (signal_number == SIGCHLD) {
      FollowProgram(guard);
      continue;
    }
    // Sent by a process to this one (kill, sigqueue): passed on. One the kernel sent, as
    // the terminal sends to its whole foreground job, reached the program as well.
    if (info.si_code <= 0 && info.si_pid != guard.program) kill(guard.program, signal_number);
  }
}

// Whether the process whose /proc/PID/stat is at `stat_path` is stopped (or stopped by its
// tracer). Async-signal-safe.
bool IsStopped(const char* stat_path) {
  const int fd = open(stat_path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  const ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  if (length <= 0) return false;
  // "PID (NAME) STATE ...": the name may hold anything, so the state follows the last ')'.
  for (ssize_t i = length - 1; i >= 0; --i) {
    if (text[i] != ')') continue;
    return i + 2 < length && (text[i + 2] == 'T' || text[i + 2] == 't');
  }
  return false;
}

// The program's look at its guardian: a stopped guardian can no longer act for it, so while
// the voltage is on the program looks every 20 ms, from a timer's signal (SIGURG, which
// nothing else here uses; a port access or a key wait alike), and once it has seen the
// guardian stopped twice in a row (a tracer's passing stops last microseconds) it idles the
// card, restores the terminal and ends both by SIGKILL. A look while the voltage is off (the
// 2716's read-back switches it off for a moment at every byte) is not taken, and a sighting
// before it still counts. Set in the program before its timer starts, then read only.
constexpr int kWatchSignal = SIGURG;
constexpr long kLookEveryNs = 20'000'000;
Guard g_program_guard;
char g_guardian_stat[32] = "";
volatile sig_atomic_t g_seen_stopped = 0;

void LookAtGuardian(int) {
  const int saved_errno = errno;
  if (g_program_guard.VoltageOn()) {
    if (!IsStopped(g_guardian_stat)) {
      g_seen_stopped = 0;
    } else if (g_seen_stopped == 0) {
      g_seen_stopped = 1;
    } else {
      BlockEverySignal();
      g_program_guard.IdleCard();
      RestoreTerminal(g_program_guard.terminal);
      kill(g_program_guard.guardian, SIGKILL);
      EndBySignalWithoutCore(SIGKILL);
    }
  }
  errno = saved_errno;
}

Status WatchGuardian(const Guard& guard) {
  g_program_guard = guard;
  std::snprintf(g_guardian_stat, sizeof g_guardian_stat, "/proc/%d/stat",
                static_cast<int>(guard.guardian));
  struct sigaction look {};
  look.sa_handler = LookAtGuardian;
  sigemptyset(&look.sa_mask);
  look.sa_flags = SA_RESTART;
  if (sigaction(kWatchSignal, &look, nullptr) != 0) {
    return Failure::FromErrno("cannot watch the card's guardian");
  }
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = kWatchSignal;
  timer_t timer{};
  if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
    return Failure::FromErrno("cannot watch the card's guardian");
  }
  const itimerspec every{{0, kLookEveryNs}, {0, kLookEveryNs}};
  if (timer_settime(timer, 0, &every, nullptr) != 0) {
    return Failure::FromErrno("cannot watch the card's guardian");
  }
  return Success();
}

// The program's ports: every latch-A write goes to the shared shadow too, before the write
// when it switches the voltage on, after it otherwise, so that the guardian never believes
// the voltage off while it may be on.
class GuardedPorts : public Ports {
 public:
  explicit GuardedPorts(const Guard& guard) : guard_(guard) {}

  uint8_t In(uint16_t port) override { return guard_.ports->In(port); }
  void Out(uint16_t port, uint8_t value) override {
    Write(port, value, [this](uint16_t p, uint8_t v) { guard_.ports->Out(p, v); });
  }
  void OutFromSignal(uint16_t port, uint8_t value) noexcept override {
    Write(port, value, [this](uint16_t p, uint8_t v) { guard_.ports->OutFromSignal(p, v); });
  }

 private:
  template <typename Out>
  void Write(uint16_t port, uint8_t value, Out out) {
    if (port != guard_.voltage.port) return out(port, value);
    const bool on = (value & guard_.voltage.on_bits) != 0;
    if (on) guard_.shared->latch_a = value;
    out(port, value);
    if (!on) guard_.shared->latch_a = value;
  }

  Guard guard_;
};

}  // namespace

Result<std::unique_ptr<Ports>> StartCardGuardian(Ports& ports,
                                                 std::span<const PortWrite> idle_writes,
                                                 VoltageLatch voltage,
                                                 const std::function<void()>& release) {
  if (idle_writes.size() > CardIdleGuard::kMaxWrites)
    throw std::length_error("too many idle writes");
  Guard guard;
  guard.ports = &ports;
  for (const PortWrite& write : idle_writes) guard.idle[guard.idle_count++] = write;
  guard.voltage = voltage;
  guard.terminal = SaveTerminal();
  guard.guardian = getpid();
  void* page =
      mmap(nullptr, sizeof(SharedLatch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return Failure::FromErrno("cannot share the latch shadow");
  guard.shared = new (page) SharedLatch{};

  // Nothing is taken before the guardian waits for it: every signal waits from here, and
  // the program's end must be seen, not reaped unseen.
  sigset_t mask_before;
  BlockEverySignal(&mask_before);
  struct sigaction child_default {};
  child_default.sa_handler = SIG_DFL;
  struct sigaction child_before {};
  sigaction(SIGCHLD, &child_default, &child_before);

  const pid_t program = fork();
  if (program < 0) {
    const Failure failure = Failure::FromErrno("cannot start the card's guardian");
    sigaction(SIGCHLD, &child_before, nullptr);
    sigprocmask(SIG_SETMASK, &mask_before, nullptr);
    munmap(page, sizeof(SharedLatch));
    return failure;
  }
  if (program > 0) {
    guard.program = program;
    try {
      release();
    } catch (...) {
      // What it failed to close is the guardian's to keep; it must guard all the same.
    }
    RunGuardian(guard);
  }

  // The program. A guardian gone before the parent-death signal was set cannot send it.
  prctl(PR_SET_PDEATHSIG, kGuardianDeathSignal);
  if (getppid() != guard.guardian) EndBySignalWithoutCore(kGuardianDeathSignal);
  sigaction(SIGCHLD, &child_before, nullptr);
  sigprocmask(SIG_SETMASK, &mask_before, nullptr);
  guard.program = getpid();
  if (const Status watching = WatchGuardian(guard); !watching) return watching.failure();
  return std::unique_ptr<Ports>(new GuardedPorts(guard));
}

}  // namespace kavor
