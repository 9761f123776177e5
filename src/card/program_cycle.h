// The byte program cycle: one program pulse to the byte at the address counter, on every
// socket at once, and the read-back from socket 1. Whether the byte took, and how many pulses
// it gets, is the caller's decision.
#pragma once

#include <cstdint>

#include "state/context.h"

namespace kavor {

// PulsePass of a trial pulse, and of the closing pulse after the byte has read back right.
inline constexpr uint8_t kTrialPulse = 1;
inline constexpr uint8_t kClosingPulse = 2;

// The pulse length in milliseconds of a pass: SpeedPulse for a trial pulse, half of it (the
// remainder dropped) for the closing pulse.
constexpr int16_t PulseLengthFor(int16_t speed_pulse, uint8_t pulse_pass) {
  return static_cast<int16_t>(pulse_pass == kClosingPulse ? speed_pulse / 2 : speed_pulse);
}

// Called in program mode with the counter at the byte and the byte written to the data
// output port. Drives the data, sets PulseLength, gives the pulse of the family of TypeIndex
// and reads the byte back from socket 1 into the low byte of ReadBack; the data drive ends
// off, the counter and the programming voltage are left as they are. The 27100 family's
// pulse is 1 ms for a trial pulse and a ShortPause for the closing one, at either speed.
// For an index outside the catalogue only the data drive goes on.
void ProgramByte(Context& c);
// ProgramByte with PulsePass set to `pulse_pass`: the byte read back.
uint8_t PulseAndReadBack(Context& c, uint8_t pulse_pass);

}  // namespace kavor
