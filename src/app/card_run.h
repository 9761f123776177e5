// What the programs on the real card share: they take the card's I/O ports, give up every
// privilege, leave a keeper process holding the ports (hardware/card_keeper.h), then run on
// the terminal or the command line. When the ports cannot be had they say so in one line
// on standard error, before any screen is drawn. The full-screen programs answer --help and
// --version and take no other arguments.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/program_info.h"
#include "app/terminal_run.h"
#include "card/end_idle.h"
#include "card/registers.h"
#include "hardware/card_keeper.h"
#include "hardware/clock.h"
#include "hardware/real_clock.h"
#include "hardware/real_time.h"
#include "hardware/shadowing_ports.h"
#include "hardware/x86_ports.h"
#include "system/dev_mem.h"
#include "system/privileges.h"

namespace kavor::app {

// Whether the program reads the machine's first megabyte outside the buffer (move and compare).
enum class MachineMemory { kNotUsed, kFromDevMem };

// Takes the card's I/O ports and, with kFromDevMem, opens /dev/mem read-only while the
// start-up rights are still held (refused, that memory reads as zero); takes the real-time
// policy where it is granted (hardware/real_time.h), gives up every privilege, leaves the
// keeper behind (one priority above the program's), then runs `face(ports, clock,
// system_memory, real_time)`, whose result is the exit code. When the ports, the privileges or the
// keeper cannot be had, says so in one line and ends with `failure_exit`. Every program on the real
// card comes through here.
template <typename Face>
int WithCardPorts(const char* program, Face face, MachineMemory machine_memory,
                  int failure_exit = 1) {
  const Result<std::unique_ptr<X86Ports>> ports = X86Ports::Open();
  if (!ports) return Refuse(program, ports.message(), failure_exit);
  Result<std::unique_ptr<DevMem>> dev_mem =
      machine_memory == MachineMemory::kFromDevMem ? DevMem::Open() : Failure{"not used"};
  const SystemMemory* system_memory = dev_mem ? dev_mem->get() : nullptr;
  // At the keeper's priority first: the keeper inherits it, and the program lowers its own.
  const RealTimeGrant real_time = TakeRealTime(kKeeperPriority);
  if (const Status dropped = DropPrivileges(); !dropped) {
    return Refuse(program, dropped.message(), failure_exit);
  }

  // The keeper keeps the ports and the terminal's settings, and nothing else; forked once
  // the privileges are gone, it holds none of them either.
  Result<std::unique_ptr<ShadowingPorts>> kept =
      StartCardKeeper(**ports, EndIdling(), {program, WatchdogLimitMs()},
                      [&dev_mem] { dev_mem = Failure{"held by the program"}; });
  if (!kept) return Refuse(program, kept.message(), failure_exit);
  LowerRealTimePriority(kProgramPriority);

  RealClock clock;
  return face(**kept, static_cast<Clock&>(clock), system_memory, real_time);
}

// Runs `run` on the real card, full screen on the terminal; its result is the exit code.
template <typename Run>
int RunOnCard(const ProgramInfo& info, int argc, const char* const* argv, Run run,
              MachineMemory machine_memory = MachineMemory::kNotUsed) {
  const char* program = info.name;
  if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv, info)) {
    return *answered;
  }
  if (argc > 1) {
    return Refuse(program, "takes no arguments (see " + std::string(program) + " --help)", 2);
  }
  return WithCardPorts(
      program,
      [&](ShadowingPorts& ports, Clock& clock, const SystemMemory* system_memory,
          const RealTimeGrant& real_time) {
        const int exit_code = RunOnTerminal(program, ports, clock, run, system_memory);
        // Said once the terminal is given back, so that it stays on it.
        if (!real_time.scheduled)
          std::fprintf(stderr, "%s\n", BestEffortTimingNotice(program).c_str());
        return exit_code;
      },
      machine_memory);
}

}  // namespace kavor::app
