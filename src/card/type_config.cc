#include "card/type_config.h"

#include <array>

#include "card/card.h"
#include "card/family_steps.h"
#include "card/registers.h"
#include "types/catalogue.h"

namespace kavor {

namespace {

// Idle latch values of each type, by TypeIndex: socket layout in B, voltage level and the
// 6 V supply in A.
struct TypeLatches {
  uint8_t b;
  uint8_t a;
};

constexpr std::array<TypeLatches, kTypeCount> kTypeLatches{{
    {0xC1, 0xCF},  // 1  2716         25 V, 6 V on
    {0xC1, 0x8F},  // 2  2716A        12.5 V, 6 V on
    {0xC2, 0xCF},  // 3  2732         25 V, 6 V on
    {0xC2, 0xAF},  // 4  2732A        21 V, 6 V on
    {0xC2, 0x8F},  // 5  2732S        12.5 V, 6 V on
    {0xC3, 0x2F},  // 6  2764         21 V
    {0xC3, 0x0F},  // 7  2764A        12.5 V
    {0xC4, 0x2F},  // 8  27128        21 V
    {0xC4, 0x0F},  // 9  27128A       12.5 V
    {0xC5, 0x2F},  // 10 27256        21 V
    {0xC5, 0x0F},  // 11 27256A       12.5 V
    {0xC6, 0x2F},  // 12 27512        21 V
    {0xC6, 0x0F},  // 13 27512A       12.5 V
    {0xC8, 0x0F},  // 14 27100        12.5 V
    {0xC7, 0x0F},  // 15 27101        12.5 V
}};

// Program mode set-up of a family, the same at either speed. The 27100 family enters it with
// its outputs disabled at Fast speed too: with them enabled, its chips would drive the data
// lines against the card at the first pulse, which then would not program.
struct ProgramModeSetup {
  ProgramFamily family;
  std::array<CardStep, 5> steps;
};

constexpr std::array<ProgramModeSetup, 6> kProgramModes{{
    {ProgramFamily::k2716, {Vcc6On, OutputsOff, ChipEnablesLow, VppOn, nullptr}},
    {ProgramFamily::k2732, {Vcc6On, ChipEnablesHigh, OutputsOn, ProgramLineHigh, VppOn}},
    {ProgramFamily::k2764, {Vcc6On, ChipEnablesHigh, ProgramLineHigh, OutputsOff, VppOn}},
    {ProgramFamily::k27256, {Vcc6On, ChipEnablesHigh, OutputsOff, VppOn, nullptr}},
    {ProgramFamily::k27512, {Vcc6On, ChipEnablesHigh, OutputsOn, ProgramLineHigh, VppOn}},
    {ProgramFamily::k27100, {Vcc6On, ChipEnablesHigh, OutputsOff, ProgramLineHigh, VppOn}},
}};

}  // namespace

void ConfigureForType(Context& c) {
  WriteLatch(c, Latch::kA, kIdleA);
  WriteLatch(c, Latch::kB, kIdleB);
  WriteLatch(c, Latch::kC, kIdleC);
  if (FindType(c.state.TypeIndex) == nullptr) return;
  const TypeLatches& latches = kTypeLatches[c.state.TypeIndex - 1];
  WriteLatch(c, Latch::kB, latches.b);
  WriteLatch(c, Latch::kA, latches.a);
}

void VppOn(Context& c) {
  const uint8_t a = LatchShadow(c, Latch::kA);
  WriteLatch(c, Latch::kA, static_cast<uint8_t>((a | kVppSwitch) & ~kVppIdle));
  c.clock.DelayMs(10);
}

void VppOff(Context& c) {
  const uint8_t a = LatchShadow(c, Latch::kA);
  WriteLatch(c, Latch::kA, static_cast<uint8_t>((a & ~kVppSwitch) | kVppIdle));
  c.clock.DelayMs(10);
  Vcc6Off(c);
}

void EnterProgramMode(Context& c) {
  RunFamilySteps(c, kProgramModes);
}

}  // namespace kavor
