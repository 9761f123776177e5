// A whole machine for tests: scripted keys, recorded ports, virtual time, PC memory, and the
// context the operations run on.
#pragma once

#include "platform/pc_memory.h"
#include "platform/recording_ports.h"
#include "platform/scripted_console.h"
#include "platform/virtual_clock.h"
#include "shell/context.h"

namespace kavor::testing {

struct TestMachine {
  explicit TestMachine(Program program = Program::kProgrammer)
      : ports(&clock), context(console, ports, clock, memory, program) {}

  Screen& screen() { return console.screen(); }
  GlobalState& state() { return context.state; }

  ScriptedConsole console;
  VirtualClock clock;
  RecordingPorts ports;
  PcMemory memory;
  Context context;
};

}  // namespace kavor::testing
