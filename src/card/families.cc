#include "card/families.h"

#include "card/card.h"
#include "card/program_cycle.h"
#include "card/type_config.h"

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

using F = ProgramFamily;

// The end idle orders: the 2716 family rests with its chip enables low and is pulsed by
// raising them, so the voltage goes off (A) before the enables go high (C). Every other family
// is pulsed by a low chip enable or program line under raised enables: the enables go high
// first (C), which ends a pulse and keeps the 2732's and 27512's shared OE/Vpp pin from
// enabling the outputs once the voltage drops (A) while the card still drives the data. B
// comes last in every family: it ends the data drive and sets the layout to Fh, which must
// find every socket disabled.
//
// One row per family, in the order of ProgramFamily. Program mode is the same at either
// speed: the 27100 family enters it with its outputs disabled at Fast speed too, since with
// them enabled its chips would drive the data lines against the card at the first pulse, which
// then would not program. The pulse reaches every socket; the read-back is socket 1's (the
// 27256 family reads with every chip enable high and the outputs enabled, as its program
// verify needs).
constexpr std::array<FamilyRow, 6> kFamilies{{
    {.family = F::k2716,
     .vcc6_at_rest = true,
     .end_idle = {Latch::kA, Latch::kC, Latch::kB},
     .program_mode = {Vcc6On, OutputsOff, ChipEnablesLow, VppOn},
     .program_cycle = {ChipEnablesHigh, PulseWait, VppSwitchOff, ChipEnablesLow, DataDriveOff,
                       ChipEnableFirst, OutputsOn, TakeReadBack, OutputsOff, ChipEnablesLow,
                       VppSwitchOn}},
    {.family = F::k2732,
     .vcc6_at_rest = true,
     .end_idle = {Latch::kC, Latch::kA, Latch::kB},
     .program_mode = {Vcc6On, ChipEnablesHigh, OutputsOn, ProgramLineHigh, VppOn},
     .program_cycle = {ProgramLineLow, ChipEnablesLow, PulseWait, ChipEnablesHigh, ProgramLineHigh,
                       DataDriveOff, ChipEnableFirst, TakeReadBack, ChipEnablesHigh}},
    {.family = F::k2764,
     .vcc6_at_rest = false,
     .end_idle = {Latch::kC, Latch::kA, Latch::kB},
     .program_mode = {Vcc6On, ChipEnablesHigh, ProgramLineHigh, OutputsOff, VppOn},
     .program_cycle = {ChipEnablesLow, ProgramLineLow, PulseWait, ProgramLineHigh, DataDriveOff,
                       ChipEnableFirst, OutputsOn, TakeReadBack, OutputsOff, ChipEnablesHigh}},
    {.family = F::k27256,
     .vcc6_at_rest = false,
     .end_idle = {Latch::kC, Latch::kA, Latch::kB},
     .program_mode = {Vcc6On, ChipEnablesHigh, OutputsOff, VppOn},
     .program_cycle = {ChipEnablesLow, PulseWait, ChipEnablesHigh, DataDriveOff, OutputsOn,
                       ChipEnableFirst, ChipEnablesHigh, TakeReadBack, OutputsOff}},
    {.family = F::k27512,
     .vcc6_at_rest = false,
     .end_idle = {Latch::kC, Latch::kA, Latch::kB},
     .program_mode = {Vcc6On, ChipEnablesHigh, OutputsOn, ProgramLineHigh, VppOn},
     .program_cycle = {ProgramLineLow, ChipEnablesLow, PulseWait, ChipEnablesHigh, DataDriveOff,
                       ProgramLineHigh, ChipEnableFirst, TakeReadBack, ChipEnablesHigh}},
    {.family = F::k27100,
     .vcc6_at_rest = false,
     .end_idle = {Latch::kC, Latch::kA, Latch::kB},
     .program_mode = {Vcc6On, ChipEnablesHigh, OutputsOff, ProgramLineHigh, VppOn},
     .program_cycle = {ChipEnablesLow, ProgramLineLow, FixedPulseWait, ProgramLineHigh,
                       DataDriveOff, ChipEnableFirst, OutputsOn, TakeReadBack, OutputsOff,
                       ChipEnablesHigh}},
}};

constexpr bool InFamilyOrder() {
  for (size_t i = 0; i < kFamilies.size(); ++i) {
    if (kFamilies[i].family != static_cast<ProgramFamily>(i)) return false;
  }
  return true;
}
static_assert(InFamilyOrder(), "one row per family, in the order of ProgramFamily");

}  // namespace

const FamilyRow* FamilyOf(const EpromType& type) {
  const auto place = static_cast<size_t>(type.family);
  return place < kFamilies.size() ? &kFamilies[place] : nullptr;
}

const FamilyRow* FamilyOfType(int type_index) {
  const EpromType* type = FindType(type_index);
  return type != nullptr ? FamilyOf(*type) : nullptr;
}

}  // namespace kavor
