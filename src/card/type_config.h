// Per-type card set-up: the idle latches of a type, the programming voltage, program mode.
#pragma once

#include "state/context.h"
#include "types/catalogue.h"

namespace kavor {

// The wait after the programming voltage is switched, on and off.
inline constexpr int kVppSettleMs = 10;

// Idle state of the type in TypeIndex; for an index outside 1 to 15 only the idle values.
void ConfigureForType(Context& c);
// Makes `type` the selected type over the whole EPROM (its record fields, the range from 0 to
// its top, the buffer from 0) and configures the card for it.
void ApplyType(Context& c, const EpromType& type);
// The speed of the programming to come: Speed, and SpeedPulse from the type's BasePulse.
void UseSpeed(Context& c, int16_t speed);
// Programming voltage on (10 ms settle), and off (10 ms, then the 6 V supply off).
void VppOn(Context& c);
void VppOff(Context& c);
// All sockets into program mode for the family of TypeIndex, the voltage switched on last.
void EnterProgramMode(Context& c);

}  // namespace kavor
