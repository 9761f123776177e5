// A run of a program on the terminal whose failed console or file operation ends it with
// its error number as the exit code, as the programs' main()s share it.
#pragma once

#include <exception>
#include <memory>
#include <system_error>

#include "app/program_info.h"
#include "hardware/card_idle_guard.h"
#include "hardware/clock.h"
#include "hardware/shadowing_ports.h"
#include "state/context.h"
#include "system/pc_memory.h"
#include "system/posix_disk.h"
#include "terminal/terminal_console.h"

namespace kavor::app {

// An error number as an exit code: itself where it fits, else 1.
inline int ExitCodeOf(int error_number) {
  return error_number > 0 && error_number < 256 ? error_number : 1;
}

// Runs `run` on a context of the terminal, `ports` and `clock`; its result is the exit code.
// PC memory outside the buffer and the transfer area is read from `system_memory`, or reads
// as zero without one. An end signal, a lost terminal, a failed console read or any other
// exception leaves the card idle before the terminal is given back, and the program ends
// non-zero; at a signal `at_signal` (async-signal-safe) runs once the card is idle.
template <typename Run>
int RunOnTerminal(const char* program, ShadowingPorts& ports, Clock& clock, Run run,
                  const SystemMemory* system_memory = nullptr, void (*at_signal)() = nullptr) {
  try {
    Result<std::unique_ptr<TerminalConsole>> console = TerminalConsole::Open();
    if (!console) {
      return Refuse(program, console.message(), ExitCodeOf(console.failure().error_number));
    }
    // Declared after the console, so that it idles the card before the console's
    // destructor restores the terminal, and its signal handlers run before the console's.
    CardIdleGuard idle_guard(ports, at_signal);
    const auto memory = std::make_unique<PcMemory>();
    memory->UseSystemMemory(system_memory);
    PosixDisk disk;
    const auto context = std::make_unique<Context>(**console, ports, clock, *memory, disk);
    return run(*context);
  } catch (const TerminalFailure& e) {
    return Refuse(program, e.what(), ExitCodeOf(e.error_number));
  } catch (const std::system_error& e) {
    return Refuse(program, e.what(), ExitCodeOf(e.code().value()));
  } catch (const std::exception& e) {
    return Refuse(program, e.what(), 1);
  } catch (...) {
    return Refuse(program, "ended by an unknown exception", 1);
  }
}

}  // namespace kavor::app
