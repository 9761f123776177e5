// The ways a program ends other than by its own quit, in one place: an end signal (INT,
// TERM, HUP, QUIT), a lost terminal, and an uncaught exception. Each first runs the end
// hook the program registers (where the card is put idle), then the terminal restorer the
// terminal console registers, and then ends as the signal or the failure would have.
#pragma once

namespace kavor {

using EndStep = void (*)();

// The program's own step, run first and at most once on any of those ends. It may run in a
// signal handler, so it must only do what is safe there (port writes are).
void SetEndHook(EndStep hook);
// Runs the end hook now, for an end that is no signal (a lost terminal); once.
void RunEndHook();

// The terminal console's step: gives the terminal back. Also run at exit(). Null: none.
void SetTerminalRestorer(EndStep restorer);

// Installs the handlers of the end signals (a signal ignored at start, as under nohup,
// stays ignored), of an uncaught exception, and of exit(). Once per process; to be called
// before curses starts, so that curses keeps its own handlers out.
void InstallEndHandlers();

}  // namespace kavor
