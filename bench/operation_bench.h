// The machine the operation benchmarks run on: the programmer after start-up with a type
// applied, patterned chips in its sockets, the card driven directly.
#pragma once

#include <cstdint>

#include "buffer/walk.h"
#include "ops/read.h"
#include "testing/patterned_chip.h"
#include "testing/test_machine.h"
#include "typeselect/select.h"

namespace kavor {

// The type of `type_key` applied, patterned chips of `type_index` in sockets 1 to `sockets`;
// the card and the operations wait on `clock`, or on the machine's virtual clock.
struct Bench {
  Bench(uint8_t type_key, int type_index, int sockets, Clock* clock = nullptr) : machine(clock) {
    InitCard(context);
    context.state.BufferSegment = kLowerBankSegment;
    context.state.Key = type_key;
    ApplyEpromType(context);
    context.state.GangSize = static_cast<uint16_t>(sockets);
    for (int socket = 1; socket <= sockets; ++socket) {
      machine.card.Insert(socket, testing::PatternedChip(type_index));
    }
  }

  // Real work first: a read gives the chips' known check sum and the card records no fault.
  bool ReadsItsChips() {
    console.Type("y\x1b");
    ReadEprom(context);
    return LastReadWasTheChips();
  }
  // Whether the last read gave the chips' known check sum, with no card fault so far.
  bool LastReadWasTheChips() const {
    return context.state.CheckSum == testing::PatternCheckSum(context.state.EpromTop + 1) &&
           machine.card.faults().empty();
  }

  testing::TestMachine machine;
  ScriptedConsole& console = machine.console;
  Context context = machine.DirectContext();
};

}  // namespace kavor
