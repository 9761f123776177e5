#include "card/type_config.h"

#include <gtest/gtest.h>

#include <vector>

#include "card/card.h"
#include "support/card_ports.h"
#include "support/latch_writes.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using namespace card_ports;

using Writes = testing::PortWrites;
using testing::W;

class TypeConfigTest : public testing::BroughtUpCard {
 protected:
  void Configure(int16_t type_index) {
    c.state.TypeIndex = type_index;
    ConfigureForType(c);
  }
};

TEST_F(TypeConfigTest, EveryTypeGetsIdleValuesThenItsLayoutThenItsVoltageLevel) {
  const std::vector<std::pair<uint8_t, uint8_t>> b_then_a{
      {0xC1, 0xCF}, {0xC1, 0x8F}, {0xC2, 0xCF}, {0xC2, 0xAF}, {0xC2, 0x8F},
      {0xC3, 0x2F}, {0xC3, 0x0F}, {0xC4, 0x2F}, {0xC4, 0x0F}, {0xC5, 0x2F},
      {0xC5, 0x0F}, {0xC6, 0x2F}, {0xC6, 0x0F}, {0xC8, 0x0F}, {0xC7, 0x0F}};
  for (int16_t type = 1; type <= 15; ++type) {
    m.ports.Clear();
    Configure(type);
    const auto [b, a] = b_then_a[type - 1];
    EXPECT_EQ(m.ports.accesses(),
              (Writes{W(kA, 0x0F), W(kB, 0xFF), W(kC, 0xFF), W(kB, b), W(kA, a)}))
        << "type " << type;
    EXPECT_EQ(c.state.ControlA, a);
    EXPECT_EQ(c.state.ControlB, b);
    EXPECT_EQ(c.state.ControlC, 0xFF);
  }
}

TEST_F(TypeConfigTest, AnIndexOutsideTheCatalogueLeavesTheCardIdle) {
  for (int16_t type : {0, 16, -1}) {
    m.ports.Clear();
    Configure(type);
    EXPECT_EQ(m.ports.accesses(), (Writes{W(kA, 0x0F), W(kB, 0xFF), W(kC, 0xFF)})) << type;
    m.ports.Clear();
    EnterProgramMode(c);
    EXPECT_TRUE(m.ports.accesses().empty()) << "no program mode, no voltage for " << type;
  }
}

struct ModeCase {
  int16_t type;
  int16_t speed;
  Writes writes;  // after ConfigureForType and ResetAddress
};

TEST_F(TypeConfigTest, EnterProgramModeFollowsTheFamilyWhateverTheSpeed) {
  const std::vector<ModeCase> cases{
      // 2716: 6 V, outputs off, all enables low, voltage on.
      {1, 1, {W(kA, 0xCC), W(kB, 0xC1), W(kC, 0x00), W(kA, 0xD8)}},
      {2, 2, {W(kA, 0x8C), W(kB, 0xC1), W(kC, 0x00), W(kA, 0x98)}},
      // 2732: 6 V, enables high, outputs on, program line high, voltage on.
      {3, 1, {W(kA, 0xCC), W(kC, 0xFF), W(kB, 0x82), W(kA, 0xCC), W(kA, 0xD8)}},
      {5, 2, {W(kA, 0x8C), W(kC, 0xFF), W(kB, 0x82), W(kA, 0x8C), W(kA, 0x98)}},
      // 2764: 6 V, enables high, program line high, outputs off, voltage on.
      {6, 1, {W(kA, 0xAC), W(kC, 0xFF), W(kA, 0xAC), W(kB, 0xC3), W(kA, 0xB8)}},
      {9, 2, {W(kA, 0x8C), W(kC, 0xFF), W(kA, 0x8C), W(kB, 0xC4), W(kA, 0x98)}},
      // 27256: 6 V, enables high, outputs off, voltage on.
      {10, 1, {W(kA, 0xAC), W(kC, 0xFF), W(kB, 0xC5), W(kA, 0xB8)}},
      // 27512: as the 2732.
      {13, 1, {W(kA, 0x8C), W(kC, 0xFF), W(kB, 0x86), W(kA, 0x8C), W(kA, 0x98)}},
      // 27100 family: outputs off at either speed, so that no chip drives the data lines
      // against the card at the first pulse.
      {14, 1, {W(kA, 0x8C), W(kC, 0xFF), W(kB, 0xC8), W(kA, 0x8C), W(kA, 0x98)}},
      {14, 2, {W(kA, 0x8C), W(kC, 0xFF), W(kB, 0xC8), W(kA, 0x8C), W(kA, 0x98)}},
      {15, 2, {W(kA, 0x8C), W(kC, 0xFF), W(kB, 0xC7), W(kA, 0x8C), W(kA, 0x98)}},
  };
  for (const ModeCase& test : cases) {
    Configure(test.type);
    ResetAddress(c);
    c.state.Speed = test.speed;
    m.ports.Clear();
    EnterProgramMode(c);
    EXPECT_EQ(m.ports.accesses(), test.writes) << "type " << test.type << " speed " << test.speed;
  }
}

TEST_F(TypeConfigTest, VoltageIsSwitchedOnLastAndSettlesTenMilliseconds) {
  Configure(6);
  ResetAddress(c);
  c.state.Speed = 1;
  const int64_t start = m.clock.NowNs();
  EnterProgramMode(c);
  EXPECT_EQ(m.clock.NowNs() - start, 10'000'000);
}

TEST_F(TypeConfigTest, The2732AWalksLatchAFromAFhThroughB8hTo2Ch) {
  Configure(4);
  EXPECT_EQ(c.state.ControlA, 0xAF);
  ResetAddress(c);
  c.state.Speed = 1;
  EnterProgramMode(c);
  EXPECT_EQ(c.state.ControlA, 0xB8);
  // One byte's program cycle of the 2732 family leaves latch A as it found it.
  for (auto step : {DataDriveOn, ProgramLineLow, ChipEnablesLow, ChipEnablesHigh, ProgramLineHigh,
                    DataDriveOff, ChipEnableFirst, ChipEnablesHigh}) {
    step(c);
  }
  EXPECT_EQ(c.state.ControlA, 0xB8);
  VppOff(c);
  EXPECT_EQ(c.state.ControlA, 0x2C);
}

TEST_F(TypeConfigTest, TheSixVoltSupplyRestsOnOnlyForTheSmallTypes) {
  for (int16_t type = 1; type <= 15; ++type) {
    Configure(type);
    EXPECT_EQ((c.state.ControlA & 0x80) != 0, type <= 5) << "type " << type;
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
