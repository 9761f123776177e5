// What every operation works on: the program's one record and the platform it runs on.
// A test builds as many independent machines as it likes.
#pragma once

#include "hardware/clock.h"
#include "hardware/ports.h"
#include "state/global_state.h"
#include "system/disk.h"
#include "system/pc_memory.h"
#include "terminal/console.h"

namespace kavor {

// The two programs share the frame; the banner tells them apart.
enum class Program { kProgrammer, kCardTest };

struct Context {
  Context(Console& console_, Ports& ports_, Clock& clock_, PcMemory& memory_, Disk& disk_,
          Program program_ = Program::kProgrammer)
      : console(console_),
        ports(ports_),
        clock(clock_),
        memory(memory_),
        disk(disk_),
        program(program_) {}

  Screen& screen() { return console.screen(); }

  GlobalState state;
  Console& console;
  Ports& ports;
  Clock& clock;
  PcMemory& memory;
  Disk& disk;
  Program program;
};

}  // namespace kavor
