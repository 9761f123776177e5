/*
 * Puts one action on the signals that end a program, and can later hand control back to the
 * actions that were there before. The set of signals is built once, on first use, as a list to
 * walk and a flag per number to look up. The array InstallOnEndSignals returns is what
 * RestoreEndSignals takes, and its entries are what RunPreviousAction takes. Where no earlier
 * handler exists, the process is ended by the signal itself.
 */
#include "system/end_signals.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>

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
    // Drops zero, repeats and numbers past the array, so each signal is listed once and is_end is
    // indexed within its bounds.
    if (number <= 0 || number >= NSIG || all.is_end[number]) return;
    all.numbers[all.count++] = number;
    all.is_end[number] = true;
  };
  for (const EndSignal& signal : kEndSignalTable) add(signal.number);
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) add(number);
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
  sigemptyset(&action.sa_mask);
  for (const int other : EndSignals()) {
    if (!IsCrash(other)) sigaddset(&action.sa_mask, other);
  }
  action.sa_flags |= SA_ONSTACK;
  EndSignalActions before{};
  for (const int number : EndSignals()) {
    // The old action is read before anything is replaced, because it decides whether this signal
    // is taken over at all.
    sigaction(number, nullptr, &before[number]);
    if (ReplacedBy(before[number])) sigaction(number, &action, nullptr);
  }
  return before;
}

void RestoreEndSignals(const EndSignalActions& before) {
  for (const int number : EndSignals()) {
    if (ReplacedBy(before[number])) sigaction(number, &before[number], nullptr);
  }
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
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void EndBySignalWithoutCore(int signal_number) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  EndByDefaultAction(signal_number);
  // If the signal was blocked, the raise above only left it pending; unblocking it delivers it
  // here.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // Reached only if the signal did not end the process: SIGTERM, number 15 on Linux, would give
  // exit status 143.
  _exit(128 + signal_number);
}

}  // namespace kavor
