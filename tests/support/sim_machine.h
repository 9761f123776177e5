// A whole machine on the simulated card, for running the operator's program in tests:
// scripted keys, virtual time, PC memory, the card with its sockets, and the context.
#pragma once

#include <optional>
#include <string_view>

#include "platform/pc_memory.h"
#include "platform/scripted_console.h"
#include "platform/virtual_clock.h"
#include "shell/context.h"
#include "shell/programmer.h"
#include "sim/sim_card.h"

namespace kavor::testing {

struct SimMachine {
  SimMachine() : card(clock), context(console, card, clock, memory) {}

  Screen& screen() { return console.screen(); }
  GlobalState& state() { return context.state; }

  // Runs the program from start-up on the typed keys: its exit code, or nothing when it was
  // still waiting for a key when they ran out.
  std::optional<int> Run(std::string_view keys) {
    console.Type(keys);
    try {
      return RunProgrammer(context);
    } catch (const ScriptEnd&) {
      return std::nullopt;
    }
  }

  // Goes on in the main menu where the last run stopped; true when the menu ended.
  bool Continue(std::string_view keys) {
    console.Type(keys);
    try {
      MainMenu(context);
      return true;
    } catch (const ScriptEnd&) {
      return false;
    }
  }

  ScriptedConsole console;
  VirtualClock clock;
  sim::SimCard card;
  PcMemory memory;
  Context context;
};

}  // namespace kavor::testing
