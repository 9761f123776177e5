#include "card/program_cycle.h"

#include <array>

#include "card/card.h"
#include "card/family_steps.h"

namespace kavor {

namespace {

// The wait between a pulse's start and its end.
void PulseWait(Context& c) {
  c.clock.DelayMs(c.state.PulseLength);
}

// The 27100 family's pulse does not follow SpeedPulse: 1 ms on trial, a ShortPause to close.
void FixedPulseWait(Context& c) {
  if (c.state.PulsePass == kTrialPulse) {
    c.clock.DelayMs(1);
  } else if (c.state.PulsePass == kClosingPulse) {
    ShortPause(c);
  }
}

void TakeReadBack(Context& c) {
  c.state.ReadBack = static_cast<int16_t>((c.state.ReadBack & 0xFF00) | ReadData(c));
}

// Each family's pulse and read-back, after the data drive went on: the pulse start, the
// wait, what follows up to the read, the read, what follows it. The pulse reaches every
// socket; the read-back is socket 1's (the 27256 family reads with every chip enable high
// and the outputs enabled, as its program verify needs).
struct ProgramCycle {
  ProgramFamily family;
  std::array<CardStep, 11> steps;  // null past the end
};

constexpr std::array<ProgramCycle, 6> kProgramCycles{{
    {ProgramFamily::k2716,
     {ChipEnablesHigh, PulseWait, VppSwitchOff, ChipEnablesLow, DataDriveOff, ChipEnableFirst,
      OutputsOn, TakeReadBack, OutputsOff, ChipEnablesLow, VppSwitchOn}},
    {ProgramFamily::k2732,
     {ProgramLineLow, ChipEnablesLow, PulseWait, ChipEnablesHigh, ProgramLineHigh, DataDriveOff,
      ChipEnableFirst, TakeReadBack, ChipEnablesHigh}},
    {ProgramFamily::k2764,
     {ChipEnablesLow, ProgramLineLow, PulseWait, ProgramLineHigh, DataDriveOff, ChipEnableFirst,
      OutputsOn, TakeReadBack, OutputsOff, ChipEnablesHigh}},
    {ProgramFamily::k27256,
     {ChipEnablesLow, PulseWait, ChipEnablesHigh, DataDriveOff, OutputsOn, ChipEnableFirst,
      ChipEnablesHigh, TakeReadBack, OutputsOff}},
    {ProgramFamily::k27512,
     {ProgramLineLow, ChipEnablesLow, PulseWait, ChipEnablesHigh, DataDriveOff, ProgramLineHigh,
      ChipEnableFirst, TakeReadBack, ChipEnablesHigh}},
    {ProgramFamily::k27100,
     {ChipEnablesLow, ProgramLineLow, FixedPulseWait, ProgramLineHigh, DataDriveOff,
      ChipEnableFirst, OutputsOn, TakeReadBack, OutputsOff, ChipEnablesHigh}},
}};

}  // namespace

void ProgramByte(Context& c) {
  GlobalState& s = c.state;
  DataDriveOn(c);
  s.PulseLength = PulseLengthFor(s.SpeedPulse, s.PulsePass);
  RunFamilySteps(c, kProgramCycles);
}

}  // namespace kavor
