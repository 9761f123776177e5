// What the programs on the real card share: they answer --help and --version, take no other
// arguments, take the card's I/O ports, give up every privilege, leave a guardian process
// holding the ports (hardware/card_guardian.h), then run on the terminal. When the ports
// cannot be had they say so in one line on standard error, before any screen is drawn.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/program_info.h"
#include "app/terminal_run.h"
#include "card/end_idle.h"
#include "card/registers.h"
#include "hardware/card_guardian.h"
#include "hardware/real_clock.h"
#include "hardware/x86_ports.h"
#include "system/dev_mem.h"
#include "system/privileges.h"

namespace kavor::app {

// Whether the program reads the machine's first megabyte outside the buffer (move and compare).
enum class MachineMemory { kNotUsed, kFromDevMem };

// Runs `run` on the real card; its result is the exit code. With kFromDevMem, /dev/mem is
// opened read-only while the start-up rights are still held; refused, that memory reads as
// zero.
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

  const Result<std::unique_ptr<X86Ports>> ports = X86Ports::Open();
  if (!ports) return Refuse(program, ports.message(), 1);
  Result<std::unique_ptr<DevMem>> dev_mem =
      machine_memory == MachineMemory::kFromDevMem ? DevMem::Open() : Failure{"not used"};
  const SystemMemory* system_memory = dev_mem ? dev_mem->get() : nullptr;
  if (const Status dropped = DropPrivileges(); !dropped) {
    return Refuse(program, dropped.message(), 1);
  }

  // The guardian keeps the ports and the terminal's settings, and nothing else; the program
  // goes on in its child.
  Result<std::unique_ptr<Ports>> guarded =
      StartCardGuardian(**ports, kEndIdleWrites, {kCardBase + kControlAOffset, kVppSwitch},
                        [&dev_mem] { dev_mem = Failure{"held by the program"}; });
  if (!guarded) return Refuse(program, guarded.message(), 1);

  RealClock clock;
  return RunOnTerminal(program, **guarded, clock, run, system_memory);
}

}  // namespace kavor::app
