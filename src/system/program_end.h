// The ways a program ends other than by its own quit, in one place: an end signal (see
// system/end_signals.h) and an uncaught exception. Each removes the temporary file a save
// cut short leaves (system/temporary_file.h), runs the terminal restorer the terminal console
// registers, says which file a save in place leaves partly written, if any
// (system/partly_written.h), and then ends as the signal or the failure would have. (The card is
// put idle before that by the card idle guard, whose handlers run first and chain to these.)
#pragma once

namespace kavor {

using EndStep = void (*)();

// The terminal console's step: gives the terminal back. Also run at exit(). Null: none.
void SetTerminalRestorer(EndStep restorer);

// Installs the handlers of the end signals (a signal ignored at start, as under nohup,
// stays ignored), of an uncaught exception, and of exit(). Once per process; to be called
// before curses starts, so that curses keeps its own handlers out.
void InstallEndHandlers();

// Runs the terminal console's step now, from a signal handler too: what is written on the
// terminal afterwards stays there once the program has ended.
void RestoreTerminalNow();

}  // namespace kavor
