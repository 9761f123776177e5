// Runs a program whose port instructions are served by a Ports of ours instead of the
// machine's: the program is told that ioperm and iopl succeed (a seccomp filter answers them
// without running them), so its IN and OUT instructions then fault; each fault the kernel
// raises at a byte-wide IN or OUT is served from `ports` under ptrace and the program goes on
// after the instruction. Every other signal reaches the program as it would untraced, a
// stop stays a stop for the program's parent and its shell, and every process the program
// forks is followed and served by the same `ports`.
#pragma once

#include <cstdint>

#include "hardware/ports.h"
#include "system/result.h"

namespace kavor::trap {

// Starts `command` (command[0] looked up on PATH, the array ending in a null pointer) and
// serves it until every process of it has ended. The result is the wait status of the
// process it started (its exit code or its end signal, as waitpid gives them), or a failure
// when the program could not be started under the trap. A program that cannot be run ends
// with exit code 127 after one line on standard error. While it runs, SIGHUP, SIGTERM,
// SIGUSR1 and SIGUSR2 sent to the caller are passed on to it, and SIGINT and SIGQUIT,
// which the terminal sends to the program too, are ignored.
//
// With `stop_after` N above 0, the process that makes the Nth port access (of all the
// processes, counted together) is served and then held in its tracer stop, not resumed, as a
// debugger holds a program: it stays stopped (its state in /proc is `t`) while the trap goes
// on serving the others, until SIGKILL ends it.
Result<int> RunTrapped(char* const* command, Ports& ports, int64_t stop_after = 0);

}  // namespace kavor::trap
