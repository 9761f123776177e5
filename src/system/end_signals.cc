#include "system/end_signals.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace kavor {

namespace {

// Room for the table and every real-time signal the kernel can have.
constexpr size_t kMaxEndSignals = kEndSignalTable.size() + NSIG;

// The first `count` entries of `numbers` are valid; `is_end` is indexed by signal number.
struct EndSignalNumbers {
  std::array<int, kMaxEndSignals> numbers{};
  size_t count = 0;
  std::array<bool, NSIG> is_end{};
};

EndSignalNumbers MakeEndSignalNumbers() {
  EndSignalNumbers all;
  const auto add = [&all](int number) {
    if (number <= 0 || number >= NSIG || all.is_end[number]) return;
    all.numbers[all.count++] = number;
    all.is_end[number] = true;
  };
  for (const EndSignal& signal : kEndSignalTable) add(signal.number);
  for (int number = kFirstRealTimeSignal; number <= SIGRTMAX; ++number) add(number);
  return all;
}

const EndSignalNumbers& AllEndSignals() {
  static const EndSignalNumbers all = MakeEndSignalNumbers();
  return all;
}

bool IsCrash(int signal_number) {
  for (const EndSignal& signal : kEndSignalTable) {
    if (signal.number == signal_number) return signal.kind == EndSignalKind::kCrash;
  }
  // Real-time signals are not in the table and so count as sent.
  return false;
}

// The C library's own signals, which its sigaction, sigaddset, sigprocmask and raise refuse.
bool IsLibrarys(int signal_number) {
  return signal_number >= kFirstRealTimeSignal && signal_number < SIGRTMIN;
}

uint64_t Bit(int signal_number) {
  return uint64_t{1} << (signal_number - 1);
}

// The kernel's signal set: the first word of the C library's.
uint64_t KernelSet(const sigset_t& set) {
  uint64_t word = 0;
  std::memcpy(&word, &set, sizeof word);
  return word;
}

void SetKernelSet(sigset_t& set, uint64_t word) {
  std::memcpy(&set, &word, sizeof word);
}

// The kernel's flag of an action that names its own return from the handler (SA_RESTORER,
// which the C library's headers leave out).
constexpr unsigned long kRestorerFlag = 0x04000000;

// The kernel's form of an action (x86-64 and the other 64-bit ABIs alike).
struct KernelAction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  uint64_t mask;
};

int KernelSigaction(int signal_number, const KernelAction* action, KernelAction* before) {
  return static_cast<int>(
      syscall(SYS_rt_sigaction, signal_number, action, before, sizeof(uint64_t)));
}

int KernelSigmask(int how, uint64_t set, uint64_t* before) {
  return static_cast<int>(syscall(SYS_rt_sigprocmask, how, &set, before, sizeof(uint64_t)));
}

// How the C library's sigaction writes an action, with its return from the handler: taken
// from the kernel's record of a signal it set.
KernelAction g_library_form{};

// An action, the C library's signals included.
void GetAction(int signal_number, struct sigaction* action) {
  if (!IsLibrarys(signal_number)) {
    sigaction(signal_number, nullptr, action);
    return;
  }
  KernelAction kernel{};
  KernelSigaction(signal_number, nullptr, &kernel);
  *action = {};
  action->sa_handler = kernel.handler;
  action->sa_flags = static_cast<int>(kernel.flags & ~kRestorerFlag);
  SetKernelSet(action->sa_mask, kernel.mask);
}

void SetAction(int signal_number, const struct sigaction& action) {
  if (!IsLibrarys(signal_number)) {
    sigaction(signal_number, &action, nullptr);
    return;
  }
  KernelAction kernel{action.sa_handler, static_cast<unsigned long>(action.sa_flags), nullptr,
                      KernelSet(action.sa_mask)};
  if (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN) {
    if (g_library_form.restorer == nullptr) return;  // no handler can return yet
    kernel.flags |= g_library_form.flags & kRestorerFlag;
    kernel.restorer = g_library_form.restorer;
  }
  KernelSigaction(signal_number, &kernel, nullptr);
}

void RaiseNow(int signal_number) {
  if (!IsLibrarys(signal_number)) {
    raise(signal_number);
    return;
  }
  syscall(SYS_tgkill, getpid(), static_cast<pid_t>(syscall(SYS_gettid)), signal_number);
}

uint64_t EveryEndSignal() {
  uint64_t all = 0;
  for (const int number : EndSignals()) all |= Bit(number);
  return all;
}

// The end signals wait while the table of actions changes.
class ActionsChanging {
 public:
  ActionsChanging() { KernelSigmask(SIG_BLOCK, EveryEndSignal(), &before_); }
  ~ActionsChanging() { KernelSigmask(SIG_SETMASK, before_, nullptr); }
  ActionsChanging(const ActionsChanging&) = delete;
  ActionsChanging& operator=(const ActionsChanging&) = delete;

 private:
  uint64_t before_ = 0;
};

// What each end signal's handler runs, behind the one dispatcher the kernel holds.
std::array<struct sigaction, NSIG> g_actions{};

// A signal that can wait for the end of a hold: any sent end signal, and a crash signal
// another process sent (kill -SEGV); not a fault, nor a crash signal the program raised.
bool CanWait(int signal_number, const siginfo_t* info) {
  return !IsCrash(signal_number) ||
         (info != nullptr && (info->si_code == SI_USER || info->si_code == SI_QUEUE));
}

void Dispatch(int signal_number, siginfo_t* info, void* context) {
  if (end_signal_hold::depth.load(std::memory_order_relaxed) > 0 && CanWait(signal_number, info)) {
    end_signal_hold::waiting.store(
        end_signal_hold::waiting.load(std::memory_order_relaxed) | Bit(signal_number),
        std::memory_order_relaxed);
    return;
  }
  RunPreviousAction(g_actions[signal_number], signal_number, info, context);
}

bool IsDispatcher(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == Dispatch;
}

// Puts `action` behind the dispatcher for the signal (or straight in, for the default).
void Put(int signal_number, const struct sigaction& action) {
  if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN) {
    SetAction(signal_number, action);
    return;
  }
  g_actions[signal_number] = action;
  struct sigaction dispatcher = action;
  dispatcher.sa_sigaction = Dispatch;
  dispatcher.sa_flags |= SA_SIGINFO;
  SetAction(signal_number, dispatcher);
  if (g_library_form.restorer == nullptr && !IsLibrarys(signal_number)) {
    KernelSigaction(signal_number, nullptr, &g_library_form);
  }
}

// The alternate stack for the handlers: a crash by stack overflow has no stack of its own
// left. Kept where the process already has one (a sanitizer's, say).
alignas(16) char g_alternate_stack[64 * 1024];

void SetUpAlternateStack() {
  stack_t current{};
  // Without SS_DISABLE in the flags a stack is already in use, and it stays.
  if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
  stack_t stack{};
  stack.ss_sp = g_alternate_stack;
  stack.ss_size = sizeof g_alternate_stack;
  sigaltstack(&stack, nullptr);
}

}  // namespace

namespace end_signal_hold {

void RaiseWaiting() noexcept {
  const uint64_t came = waiting.exchange(0, std::memory_order_relaxed);
  for (int number = 1; number < NSIG && number <= 64; ++number) {
    if (came & Bit(number)) RaiseNow(number);
  }
}

}  // namespace end_signal_hold

std::span<const int> EndSignals() {
  const EndSignalNumbers& all = AllEndSignals();
  return {all.numbers.data(), all.count};
}

bool IsEndSignal(int signal_number) {
  return signal_number > 0 && signal_number < NSIG && AllEndSignals().is_end[signal_number];
}

EndSignalActions InstallOnEndSignals(struct sigaction action) {
  SetUpAlternateStack();
  // A fault is not blocked: one inside a handler ends the program at once.
  uint64_t mask = 0;
  for (const int other : EndSignals()) {
    if (!IsCrash(other)) mask |= Bit(other);
  }
  SetKernelSet(action.sa_mask, mask);
  action.sa_flags |= SA_ONSTACK;
  const ActionsChanging changing;
  EndSignalActions before{};
  // The C library's signals last: their handler returns the way the library's do.
  for (const bool librarys : {false, true}) {
    for (const int number : EndSignals()) {
      if (IsLibrarys(number) != librarys) continue;
      before[number] = EndSignalAction(number);
      if (ReplacedBy(number, before[number])) Put(number, action);
    }
  }
  return before;
}

void RestoreEndSignals(const EndSignalActions& before) {
  const ActionsChanging changing;
  for (const int number : EndSignals()) {
    if (ReplacedBy(number, before[number])) Put(number, before[number]);
  }
}

struct sigaction EndSignalAction(int signal_number) {
  struct sigaction action {};
  GetAction(signal_number, &action);
  return IsDispatcher(action) ? g_actions[signal_number] : action;
}

void RunPreviousAction(const struct sigaction& before, int signal_number, siginfo_t* info,
                       void* context) {
  // The flag tells which of the two handler forms was stored; they may share the same memory.
  if (before.sa_flags & SA_SIGINFO) {
    before.sa_sigaction(signal_number, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal_number);
  } else {
    EndByDefaultAction(signal_number);
  }
}

void EndByDefaultAction(int signal_number) {
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  SetAction(signal_number, by_default);
  RaiseNow(signal_number);
}

void EndBySignalWithoutCore(int signal_number) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  EndByDefaultAction(signal_number);
  KernelSigmask(SIG_UNBLOCK, Bit(signal_number), nullptr);
  _exit(128 + signal_number);
}

}  // namespace kavor
