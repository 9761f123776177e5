/*
 * Gives one program pulse by running the steps of the type's family, then returns the byte read.
 */
#include "card/program_cycle.h"

#include "card/card.h"
#include "card/families.h"

namespace kavor {

void ProgramByte(Context& c) {
  GlobalState& s = c.state;
  DataDriveOn(c);
  // Set before the steps run, since PulseWait reads it.
  s.PulseLength = PulseLengthFor(s.SpeedPulse, s.PulsePass);
  if (const FamilyRow* family = FamilyOfType(s.TypeIndex)) RunSteps(c, family->program_cycle);
}

uint8_t PulseAndReadBack(Context& c, uint8_t pulse_pass) {
  c.state.PulsePass = pulse_pass;
  ProgramByte(c);
  return static_cast<uint8_t>(c.state.ReadBack & 0xFF);
}

}  // namespace kavor
