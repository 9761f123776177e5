// What kavor and kavor-sim share: the command line taken; `kavor types`, `kavor join` and
// `kavor identify FILE` without the card; a chip command's request checked before anything is
// made or touched, and run on a context without a screen: Ctrl-C asks the run to stop after
// the current byte, any other end signal or an exception leaves the card idle at once, and a
// run that was stopped ends the program by SIGINT once its report is out. Standard output that
// cannot take what was written to it ends the program with 3.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program_info.h"
#include "app/terminal_run.h"
#include "cli/command_line.h"
#include "cli/identify_run.h"
#include "cli/join.h"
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

// Standard input, output and error that the program was started without are held by
// /dev/null opened for reading, so that no file the program opens takes their place (a report
// written into a chip image) and every write to them fails: an output error, exit status 3.
inline void HoldClosedStandardStreams() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
      // The lowest descriptor free is this one.
      if (open("/dev/null", O_RDONLY) != descriptor) return;
    }
  }
}

// The arguments after the program's name.
inline std::vector<std::string> ArgumentsOf(int argc, const char* const* argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

// The streams of a run of `program`: its reports on standard output, the rest on standard
// error, the tray's answers from standard input.
inline cli::Streams StreamsOf(const char* program, const cli::Request& request) {
  return {std::cout, std::cerr, std::cin, !request.quiet && isatty(STDERR_FILENO) == 1, program};
}

// Where this process's environment says the lists of known ROMs and the cache are.
inline romlists::ListEnvironment ListEnvironmentOfProcess() {
  const auto value = [](const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::string(text) : std::string();
  };
  return {value("KAVOR_ROM_LISTS"), value("XDG_DATA_HOME"), value("HOME"), value("XDG_CACHE_HOME")};
}

// The request's job, checked (refused: told on standard error with the exit status).
inline cli::PreparedJob PrepareJob(const char* program, const cli::Request& request) {
  cli::Streams io = StreamsOf(program, request);
  return cli::PrepareChipJob(request, io, ListEnvironmentOfProcess());
}

// Runs the request's chip command with its `job` on `ports` and `clock`; its result is the
// exit code. `at_signal` (async-signal-safe, or null) runs at an end signal once the card is
// idle.
inline int RunChipCommandOn(const char* program, const cli::Request& request,
                            const cli::ChipJob& job, ShadowingPorts& ports, Clock& clock,
                            void (*at_signal)() = nullptr,
                            std::optional<bool> real_time = std::nullopt) {
  try {
    // Declared first, so that the card is idle before anything else is undone.
    CardIdleGuard idle_guard(ports, at_signal);
    StopOnInterrupt stop;
    const auto memory = std::make_unique<PcMemory>();
    PosixDisk disk;
    NoKeyboard console;
    const auto context = std::make_unique<Context>(console, ports, clock, *memory, disk);
    cli::Streams io = StreamsOf(program, request);
    io.real_time = real_time;
    return cli::RunChipJob(*context, request, job, io, StopOnInterrupt::Requested);
  } catch (const std::exception& e) {
    return Refuse(program, e.what(), cli::kExitFailure);
  } catch (...) {
    return Refuse(program, "ended by an unknown exception", cli::kExitFailure);
  }
}

// The end of a command-line program: by SIGINT when the run was stopped, else its status,
// which is 3 when standard output did not take everything (told here unless already told).
inline int EndCommand(const char* program, int exit_code) {
  std::cout.flush();
  if (!std::cout.good() && exit_code != cli::kExitFailure && exit_code != cli::kExitStopped) {
    exit_code = Refuse(
        program,
        std::string("cannot write to standard output: ") + std::strerror(errno != 0 ? errno : EIO),
        cli::kExitFailure);
  }
  if (exit_code == cli::kExitStopped) EndByInterrupt();
  return exit_code;
}

// The types list, which needs no card.
inline int ListTypes(const char* program, const cli::Request& request) {
  cli::Streams io = StreamsOf(program, request);
  io.progress_shown = false;
  return cli::ListTypes(request, io);
}

// kavor join, which needs no card: the files of a wide board's chips into one.
inline int JoinFiles(const char* program, const cli::Request& request) {
  cli::Streams io = StreamsOf(program, request);
  io.progress_shown = false;
  return cli::JoinFiles(request, io);
}

// kavor identify FILE, which needs no card.
inline int IdentifyFile(const char* program, const cli::Request& request) {
  cli::Streams io = StreamsOf(program, request);
  io.progress_shown = false;
  return cli::IdentifyFile(request, ListEnvironmentOfProcess(), io);
}

}  // namespace kavor::app
