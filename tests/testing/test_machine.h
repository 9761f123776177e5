// The one test machine of the tests and benchmarks: the simulated card behind a recording
// of every port access, a scripted console, virtual time, PC memory, the files of the
// system (whose steps a test can make fail), and the context the operations run on.
#pragma once

#include <cstdint>
#include <string>

#include "card/card.h"
#include "card/type_config.h"
#include "hardware/virtual_clock.h"
#include "sim/sim_card.h"
#include "state/context.h"
#include "system/pc_memory.h"
#include "testing/chip_of_type.h"
#include "testing/faulty_disk.h"
#include "testing/recording_ports.h"
#include "testing/scripted_console.h"

namespace kavor::testing {

struct TestMachine {
  // `step_ns` is the length of a counting step, for tests of the card's timing.
  explicit TestMachine(Program program = Program::kProgrammer, int64_t step_ns = kCountStepNs)
      : TestMachine(nullptr, program, step_ns) {}
  // A machine whose ports stand in front of `card_ports` (a test's own double) instead of
  // the simulated card.
  explicit TestMachine(Ports& card_ports)
      : TestMachine(nullptr, Program::kProgrammer, kCountStepNs, &card_ports) {}
  // A machine on another clock (a benchmark's real one); `clock` then stays unused.
  explicit TestMachine(Clock* time_, Program program = Program::kProgrammer,
                       int64_t step_ns = kCountStepNs, Ports* card_ports = nullptr)
      : clock(step_ns),
        time(time_ != nullptr ? *time_ : clock),
        card(time),
        ports(card_ports != nullptr ? card_ports : &card, &time),
        context(console, ports, time, memory, disk, program) {}

  Screen& screen() { return console.screen(); }
  // Text of the status panel's window at its column and row (the panel's top-left is 41, 5).
  std::string Panel(int column, int row, int length) const {
    return console.screen().Text(40 + column, 4 + row, length);
  }
  int Bells() const { return console.screen().BellCount(); }
  // A context of its own on the card itself, past the recording: what benchmarks time.
  Context DirectContext() { return Context(console, card, time, memory, disk, context.program); }
  GlobalState& state() { return context.state; }

  // The card brought up and set up for a type at a speed, as the type selection leaves it.
  void Configure(int16_t type_index, int16_t speed = kNormalSpeed) {
    InitCard(context);
    context.state.TypeIndex = type_index;
    context.state.Speed = speed;
    ConfigureForType(context);
  }

  // The read sequence of the device operations: one byte of a socket (1 to 8).
  uint8_t ReadSocket(int socket, int32_t address) {
    BeginRead(context);
    context.state.Socket = static_cast<int16_t>(socket - 1);
    SelectSocket(context);
    for (int32_t a = 0; a < address; ++a) NextAddress(context);
    const uint8_t value = ReadData(context);
    ReleaseCard(context);
    return value;
  }

  ScriptedConsole console;
  VirtualClock clock;
  Clock& time;  // what the card, the ports and the operations wait on
  sim::SimCard card;
  RecordingPorts ports;
  PcMemory memory;
  FaultyDisk disk;  // the system's own files, until a test makes a step fail
  Context context;
};

}  // namespace kavor::testing
