#include "card/type_config.h"

#include <array>

#include "card/card.h"
#include "card/families.h"
#include "card/registers.h"
#include "types/catalogue.h"

namespace kavor {

namespace {

// The level bits of latch A that select a programming voltage (neither: 12.5 V).
struct VoltageLevel {
  ProgramVoltage voltage;
  uint8_t bits;
};

constexpr std::array<VoltageLevel, 3> kVoltageLevels{{
    {ProgramVoltage::k25V, kVpp25Select},
    {ProgramVoltage::k21V, kVpp21Select},
    {ProgramVoltage::k12V5, 0},
}};

uint8_t LevelBits(ProgramVoltage voltage) {
  for (const VoltageLevel& level : kVoltageLevels) {
    if (level.voltage == voltage) return level.bits;
  }
  return 0;
}

}  // namespace

void ConfigureForType(Context& c) {
  WriteLatch(c, Latch::kA, kIdleA);
  WriteLatch(c, Latch::kB, kIdleB);
  WriteLatch(c, Latch::kC, kIdleC);
  const EpromType* type = FindType(c.state.TypeIndex);
  if (type == nullptr) return;
  const FamilyRow* family = FamilyOf(*type);
  if (family == nullptr) return;
  // B: the socket wired for the type, outputs and data drive off. A: the idle bits (counter
  // held in reset, VppIdle and ProgramLine high, VppSwitch clear), the type's voltage level,
  // and the 6 V supply where its family rests with it on.
  WriteLatch(
      c, Latch::kB,
      static_cast<uint8_t>(kOutputEnable | kDataDrive | (type->socket_layout & kSocketLayoutMask)));
  WriteLatch(c, Latch::kA,
             static_cast<uint8_t>(kIdleA | LevelBits(type->voltage) |
                                  (family->vcc6_at_rest ? kVcc6Switch : 0)));
}

void ApplyType(Context& c, const EpromType& type) {
  GlobalState& s = c.state;
  s.TypeIndex = type.index;
  s.TypeName = type.name;
  s.VppLabel = type.vpp_label;
  s.EpromTop = type.top;
  s.BasePulse = type.base_pulse;
  s.EpromStart = 0;
  s.EpromEnd = s.EpromTop;
  s.BufferStart = 0;
  ConfigureForType(c);
}

void UseSpeed(Context& c, int16_t speed) {
  c.state.Speed = speed;
  c.state.SpeedPulse = SpeedPulseFor(speed, c.state.BasePulse);
}

void VppOn(Context& c) {
  const uint8_t a = LatchShadow(c, Latch::kA);
  WriteLatch(c, Latch::kA, static_cast<uint8_t>((a | kVppSwitch) & ~kVppIdle));
  c.clock.DelayMs(kVppSettleMs);
}

void VppOff(Context& c) {
  const uint8_t a = LatchShadow(c, Latch::kA);
  WriteLatch(c, Latch::kA, static_cast<uint8_t>((a & ~kVppSwitch) | kVppIdle));
  c.clock.DelayMs(kVppSettleMs);
  Vcc6Off(c);
}

void EnterProgramMode(Context& c) {
  if (const FamilyRow* family = FamilyOfType(c.state.TypeIndex)) RunSteps(c, family->program_mode);
}

}  // namespace kavor
