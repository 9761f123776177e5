// What the programs on the real card share: they take no arguments, take the card's I/O
// ports, give up every privilege, then run on the terminal. When the ports cannot be had
// they say so in one line on standard error, before any screen is drawn.
#pragma once

#include <memory>
#include <string>

#include "app/terminal_run.h"
#include "platform/privileges.h"
#include "platform/real_clock.h"
#include "platform/x86_ports.h"

namespace kavor::app {

// Runs `run` on the real card; its result is the exit code.
template <typename Run>
int RunOnCard(const char* program, int argc, Run run) {
  if (argc > 1) {
    return Refuse(program, "takes no arguments (usage: " + std::string(program) + ")", 2);
  }

  const Result<std::unique_ptr<X86Ports>> ports = X86Ports::Open();
  if (!ports) return Refuse(program, ports.message(), 1);
  if (const Status dropped = DropPrivileges(); !dropped) {
    return Refuse(program, dropped.message(), 1);
  }

  RealClock clock;
  return RunOnTerminal(program, **ports, clock, run);
}

}  // namespace kavor::app
