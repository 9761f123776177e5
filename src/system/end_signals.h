// The signals whose default action ends a program (and SIGRTMIN to SIGRTMAX), as both the
// terminal's and the card's handlers take them: one table, one install routine.
#pragma once

#include <signal.h>

#include <array>
#include <span>

namespace kavor {

// How an end signal comes: sent from outside (or by the terminal), or raised by a fault of
// the program itself, which is handled on the alternate signal stack.
enum class EndSignalKind { kSent, kCrash };

struct EndSignal {
  int number;
  EndSignalKind kind;
};

inline constexpr std::array<EndSignal, 23> kEndSignalTable{{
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
// ...and every real-time signal from SIGRTMIN to SIGRTMAX (numbers the C library decides at
// run time), all of the kind kSent.

// The numbers of every end signal: the table's, then SIGRTMIN to SIGRTMAX.
std::span<const int> EndSignals();

// Whether `signal_number` is an end signal.
bool IsEndSignal(int signal_number);

// The actions the end signals had before an install, by signal number.
using EndSignalActions = std::array<struct sigaction, NSIG>;

// Puts `action` on every end signal but those ignored (as under nohup), which stay ignored;
// while it runs, the other sent end signals wait. Every handler runs on the alternate
// signal stack, which is set up here once when the process has none (a crash by stack
// overflow still reaches its handler). The actions they had before, by signal number.
EndSignalActions InstallOnEndSignals(struct sigaction action);

// Puts back the actions InstallOnEndSignals replaced.
void RestoreEndSignals(const EndSignalActions& before);

// Whether InstallOnEndSignals replaced the signal's action `before`.
inline bool ReplacedBy(const struct sigaction& before) {
  return before.sa_handler != SIG_IGN;
}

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

}  // namespace kavor
