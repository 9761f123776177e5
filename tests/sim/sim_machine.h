// A machine on the simulated card for tests: scripted keys, virtual time, PC memory, the
// card, and the context the card operations run on; the card is brought up at once.
#pragma once

#include <cstdint>

#include "card/card.h"
#include "card/type_config.h"
#include "platform/pc_memory.h"
#include "platform/scripted_console.h"
#include "platform/virtual_clock.h"
#include "shell/context.h"
#include "sim/sim_card.h"

namespace kavor::sim::testing {

inline constexpr int16_t kNormal = 1;
inline constexpr int16_t kFast = 2;

struct SimMachine {
  SimMachine() : card(clock), context(console, card, clock, memory) { InitCard(context); }

  void Configure(int16_t type_index, int16_t speed = kNormal) {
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
  SimCard card;
  PcMemory memory;
  Context context;
};

}  // namespace kavor::sim::testing
