// The ways a program ends other than by its own quit, in one place: an end signal (see
// system/end_signals.h) and an uncaught exception. Each runs the end steps, then the terminal
// restorer the terminal console registers, and then ends as the signal or the failure would
// have. (The card is put idle before that by the card idle guard, whose handlers run first
// and chain to these.)
#pragma once

#include <cstddef>

namespace kavor {

using EndStep = void (*)();

// The terminal console's step: gives the terminal back. Also run at exit(). Null: none.
void SetTerminalRestorer(EndStep restorer);

// Steps run in their places in a list (a step added takes the first free one), at an end signal or
// an uncaught exception, before the terminal is given back (removing a temporary file, say). Each
// must be async-signal-safe. A step added twice runs once.
inline constexpr size_t kMaxEndSteps = 8;
void AddEndStep(EndStep step);
void RemoveEndStep(EndStep step);

// Installs the handlers of the end signals (a signal ignored at start, as under nohup,
// stays ignored), of an uncaught exception, and of exit(). Once per process; to be called
// before curses starts, so that curses keeps its own handlers out.
void InstallEndHandlers();

// Runs the terminal console's step now, from a signal handler too: what is written on the
// terminal afterwards stays there once the program has ended.
void RestoreTerminalNow();

}  // namespace kavor
