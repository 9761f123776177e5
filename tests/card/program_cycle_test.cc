#include "card/program_cycle.h"

#include <gtest/gtest.h>

#include <vector>

#include "card/card.h"
#include "card/registers.h"
#include "card/type_config.h"
#include "support/card_ports.h"
#include "support/latch_writes.h"
#include "testing/pulse_trace.h"
#include "types/catalogue.h"
#include "ui/frame.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using namespace card_ports;
constexpr int64_t kShortPauseNs = kShortPauseSteps * kCountStepNs;

using testing::W;

class ProgramCycleTest : public ::testing::Test {
 protected:
  // The type selected at a speed, the banner drawn (which sets SpeedPulse), a gang of blank
  // chips, and program mode entered with the counter at `address`.
  void EnterProgramModeFor(int16_t type, int16_t speed, int gang = 1, int32_t address = 0) {
    for (int socket = 1; socket <= gang; ++socket) m.card.Insert(socket, testing::ChipOfType(type));
    m.Configure(type, speed);
    c.state.BasePulse = FindType(type)->base_pulse;
    ShowBanner(c);
    ResetAddress(c);
    EnterProgramMode(c);
    for (int32_t a = 0; a < address; ++a) NextAddress(c);
  }

  // One call with `data` on the data output port; the pulse length the simulator saw, from
  // the data drive going on to its going off (nothing else waits in between), less the bus
  // time of the port accesses in that span.
  int64_t PulseNs(uint8_t data, uint8_t pass) {
    WriteData(c, data);
    c.state.PulsePass = pass;
    m.card.SetTrace(true);
    m.card.ClearTrace();
    ProgramByte(c);
    const std::vector<int64_t> pulses = testing::PulseLengthsNs(m.card.trace());
    EXPECT_EQ(pulses.size(), 1u) << "one pulse, from the data drive on to its going off";
    return pulses.empty() ? -1 : pulses.front();
  }

  testing::TestMachine m;
  Context& c = m.context;
};

TEST_F(ProgramCycleTest, PulseLengthsByTypeAndSpeedAsTheCardSeesThem) {
  struct Case {
    int16_t type;
    int16_t speed;
    int64_t trial_ns, closing_ns;
  };
  const std::vector<Case> cases{
      {1, kNormalSpeed, 25 * kMs, 12 * kMs},
      {1, kFastSpeed, 12 * kMs, 6 * kMs},
      {2, kNormalSpeed, 25 * kMs, 12 * kMs},
      {4, kNormalSpeed, 10 * kMs, 5 * kMs},
      {5, kFastSpeed, 5 * kMs, 2 * kMs},
      {6, kNormalSpeed, 8 * kMs, 4 * kMs},
      {7, kFastSpeed, 4 * kMs, 2 * kMs},
      {8, kNormalSpeed, 4 * kMs, 2 * kMs},
      {9, kFastSpeed, 2 * kMs, 1 * kMs},
      {10, kNormalSpeed, 2 * kMs, 1 * kMs},
      {10, kFastSpeed, 1 * kMs, 0},
      {11, kFastSpeed, 1 * kMs, 0},
      {12, kFastSpeed, 1 * kMs, 0},
      {13, kFastSpeed, 1 * kMs, 0},
      {14, kNormalSpeed, 1 * kMs, kShortPauseNs},
      {14, kFastSpeed, 1 * kMs, kShortPauseNs},
      {15, kNormalSpeed, 1 * kMs, kShortPauseNs},
      {15, kFastSpeed, 1 * kMs, kShortPauseNs},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << k.type << " speed " << k.speed);
    m.card.ClearFaults();
    EnterProgramModeFor(k.type, k.speed);
    EXPECT_EQ(PulseNs(0x5A, kTrialPulse), k.trial_ns);
    EXPECT_EQ(PulseNs(0x5A, kClosingPulse), k.closing_ns);
    EXPECT_EQ((c.state.ReadBack & 0xFF), 0x5A) << "the byte took and reads back";
    VppOff(c);
  }
}

TEST_F(ProgramCycleTest, The27100FamilyIgnoresSpeedPulseAndPassesOtherThanTrialAndClosing) {
  EnterProgramModeFor(14, kNormalSpeed);
  c.state.SpeedPulse = 25;
  EXPECT_EQ(PulseNs(0xFE, kTrialPulse), 1 * kMs);
  EXPECT_EQ(c.state.PulseLength, 25) << "the field is still set from SpeedPulse";
  EXPECT_EQ(PulseNs(0xFE, kClosingPulse), kShortPauseNs);
  EXPECT_EQ(c.state.PulseLength, 12);
  EXPECT_EQ(PulseNs(0xFE, 0), 0) << "no wait for another pass";
}

// One trial pulse of 5Ah onto a blank chip of each family, from program mode: every latch
// write and the read, in order, and the pulse's length as the card sees it between the writes
// that start and end it. Reordering any write of a family's cycle fails its row.
TEST_F(ProgramCycleTest, EveryFamilysCycleWritesItsLatchesInItsOwnOrder) {
  const PortAccess read{false, kDataIn, 0x5A};
  struct Case {
    int16_t type;
    int16_t speed;
    uint8_t a, b, c;                // the latches program mode leaves
    size_t pulse_start, pulse_end;  // the accesses that start and end the pulse
    int pulse_ms;
    testing::PortWrites accesses;
  };
  const std::vector<Case> cases{
      {1,
       kNormalSpeed,
       0xD8,
       0xC1,
       0x00,
       1,
       2,
       25,
       {W(kB, 0x41),                              // data drive on
        W(kC, 0xFF),                              // pulse: every enable high
        W(kA, 0xC8), W(kC, 0x00), W(kB, 0xC1),    // voltage off, enables low, drive off
        W(kC, 0xFE), W(kB, 0x81), read,           // socket 1 alone, outputs on, read
        W(kB, 0xC1), W(kC, 0x00), W(kA, 0xD8)}},  // outputs off, enables low, voltage on
      {3,
       kNormalSpeed,
       0xD8,
       0x82,
       0xFF,
       2,
       3,
       10,
       {W(kB, 0x02),                            // data drive on
        W(kA, 0xD0), W(kC, 0x00),               // pulse: line low, enables low
        W(kC, 0xFF), W(kA, 0xD8), W(kB, 0x82),  // enables high, line high, drive off
        W(kC, 0xFE), read,                      // socket 1 alone, read
        W(kC, 0xFF)}},                          // enables high
      {6,
       kNormalSpeed,
       0xB8,
       0xC3,
       0xFF,
       2,
       3,
       8,
       {W(kB, 0x43),                     // data drive on
        W(kC, 0x00), W(kA, 0xB0),        // enables low, pulse: line low
        W(kA, 0xB8), W(kB, 0xC3),        // line high, drive off
        W(kC, 0xFE), W(kB, 0x83), read,  // socket 1 alone, outputs on, read
        W(kB, 0xC3), W(kC, 0xFF)}},      // outputs off, enables high
      {10,
       kFastSpeed,
       0xB8,
       0xC5,
       0xFF,
       1,
       2,
       1,
       {W(kB, 0x45),                            // data drive on
        W(kC, 0x00),                            // pulse: enables low
        W(kC, 0xFF), W(kB, 0xC5), W(kB, 0x85),  // enables high, drive off, outputs on
        W(kC, 0xFE), W(kC, 0xFF), read,         // socket 1, then every enable high, read
        W(kB, 0xC5)}},                          // outputs off
      {12,
       kNormalSpeed,
       0xB8,
       0x86,
       0xFF,
       2,
       3,
       2,
       {W(kB, 0x06),                            // data drive on
        W(kA, 0xB0), W(kC, 0x00),               // pulse: line low, enables low
        W(kC, 0xFF), W(kB, 0x86), W(kA, 0xB8),  // enables high, drive off, line high
        W(kC, 0xFE), read,                      // socket 1 alone, read
        W(kC, 0xFF)}},                          // enables high
      {14,
       kFastSpeed,
       0x98,
       0xC8,
       0xFF,
       2,
       3,
       1,
       {W(kB, 0x48),                     // data drive on
        W(kC, 0x00), W(kA, 0x90),        // enables low, pulse: line low
        W(kA, 0x98), W(kB, 0xC8),        // line high, drive off
        W(kC, 0xFE), W(kB, 0x88), read,  // socket 1 alone, outputs on, read
        W(kB, 0xC8), W(kC, 0xFF)}},      // outputs off, enables high
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << k.type);
    EnterProgramModeFor(k.type, k.speed);
    m.card.ClearFaults();  // the chip put into the last row's sockets
    EXPECT_EQ(m.card.latch_a(), k.a);
    EXPECT_EQ(m.card.latch_b(), k.b);
    EXPECT_EQ(m.card.latch_c(), k.c);
    WriteData(c, 0x5A);
    c.state.PulsePass = kTrialPulse;
    m.ports.Clear();
    ProgramByte(c);
    EXPECT_EQ(m.ports.accesses(), k.accesses);
    ASSERT_GT(m.ports.times().size(), k.pulse_end);
    EXPECT_EQ(m.ports.times()[k.pulse_end] - m.ports.times()[k.pulse_start], k.pulse_ms * kMs);
    EXPECT_TRUE(m.card.faults().empty());
    VppOff(c);
  }
}

TEST_F(ProgramCycleTest, EveryFamilyEndsWithTheDriveOffTheLineHighAndItsEnablesAtRest) {
  for (int16_t type : {1, 3, 6, 10, 12, 14}) {
    SCOPED_TRACE(::testing::Message() << "type " << type);
    EnterProgramModeFor(type, kNormalSpeed);
    const uint8_t a = LatchShadow(c, Latch::kA);
    WriteData(c, 0x00);
    c.state.PulsePass = kTrialPulse;
    ProgramByte(c);
    EXPECT_NE(LatchShadow(c, Latch::kB) & kDataDrive, 0);
    EXPECT_EQ(LatchShadow(c, Latch::kA), a) << "line high, voltage on, counter untouched";
    EXPECT_EQ(LatchShadow(c, Latch::kC), type == 1 ? 0x00 : 0xFF);
    const bool outputs_stay_on = type == 3 || type == 12;
    EXPECT_EQ((LatchShadow(c, Latch::kB) & kOutputEnable) == 0, outputs_stay_on);
    VppOff(c);
  }
}

TEST_F(ProgramCycleTest, ThePulseReachesEveryChipOfTheGangAndTheReadBackIsSocket1s) {
  EnterProgramModeFor(6, kFastSpeed, 4, 0x123);
  m.card.ChipIn(1)->SetCell(0x123, 0x0F);  // socket 1 already holds zeros in its high half
  WriteData(c, 0xF0);
  c.state.PulsePass = kTrialPulse;
  ProgramByte(c);
  EXPECT_EQ(c.state.ReadBack & 0xFF, 0x00) << "socket 1's cells: F0h onto 0Fh";
  VppOff(c);
  EXPECT_EQ(m.ReadSocket(1, 0x123), 0x00);
  for (int socket = 2; socket <= 4; ++socket) {
    EXPECT_EQ(m.ReadSocket(socket, 0x123), 0xF0) << "socket " << socket;
  }
}

TEST_F(ProgramCycleTest, OutsideTheCatalogueOnlyTheDataDriveGoesOn) {
  InitCard(c);
  c.state.TypeIndex = 16;
  c.state.ReadBack = 0x77;
  m.ports.Clear();
  ProgramByte(c);
  EXPECT_EQ(m.ports.accesses(), (testing::PortWrites{W(kB, 0x7F)}));
  EXPECT_EQ(c.state.ReadBack, 0x77);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
