// What kavor and kavor-sim share: the command line taken, `kavor types` without the card, and
// a chip command run on a context without a screen: Ctrl-C asks the run to stop after the
// current byte, any other end signal or an exception leaves the card idle at once, and a run
// that was stopped ends the program by SIGINT once its report is out.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/program_info.h"
#include "app/terminal_run.h"
#include "cli/command_line.h"
#include "cli/run.h"
#include "hardware/card_idle_guard.h"
#include "hardware/clock.h"
#include "hardware/shadowing_ports.h"
#include "state/context.h"
#include "system/pc_memory.h"
#include "system/posix_disk.h"
#include "system/stop_request.h"
#include "terminal/console.h"

namespace kavor::app {

// The console of a program without a screen: no key is ever waiting.
class NoKeyboard : public Console {
 public:
  uint8_t ReadKey() override { return Console::kEscape; }
  bool KeyPressed() override { return false; }
};

// The arguments after the program's name.
inline std::vector<std::string> ArgumentsOf(int argc, const char* const* argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

// Runs the request's chip command on `ports` and `clock`; its result is the exit code.
// `at_signal` (async-signal-safe, or null) runs at an end signal once the card is idle.
inline int RunChipCommandOn(const char* program, const cli::Request& request, ShadowingPorts& ports,
                            Clock& clock, void (*at_signal)() = nullptr) {
  try {
    // Declared first, so that the card is idle before anything else is undone.
    CardIdleGuard idle_guard(ports, at_signal);
    StopOnInterrupt stop;
    const auto memory = std::make_unique<PcMemory>();
    PosixDisk disk;
    NoKeyboard console;
    const auto context = std::make_unique<Context>(console, ports, clock, *memory, disk);
    cli::Streams io{std::cout, std::cerr, std::cin, !request.quiet && isatty(STDERR_FILENO) == 1};
    return cli::RunChipCommand(*context, request, io, StopOnInterrupt::Requested);
  } catch (const std::exception& e) {
    return Refuse(program, e.what(), cli::kExitFailure);
  } catch (...) {
    return Refuse(program, "ended by an unknown exception", cli::kExitFailure);
  }
}

// The end of a command-line program: by SIGINT when the run was stopped, else its status.
inline int EndCommand(int exit_code) {
  if (exit_code == cli::kExitStopped) EndByInterrupt();
  return exit_code;
}

// The types list, which needs no card.
inline int ListTypes(const cli::Request& request) {
  cli::Streams io{std::cout, std::cerr, std::cin, false};
  return cli::ListTypes(request, io);
}

}  // namespace kavor::app
