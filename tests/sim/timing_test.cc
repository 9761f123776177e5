// The card's timing: data is valid only the chip's access time after the counter settled or
// its enables went low, every access takes a bus cycle, and the counting step is long enough
// for every part and no longer than twice what the slowest needs.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "card/program_cycle.h"
#include "card/registers.h"
#include "card/type_config.h"
#include "hardware/real_clock.h"
#include "sim/bench_clock.h"
#include "sim/chip_table.h"
#include "testing/patterned_chip.h"
#include "testing/test_machine.h"
#include "types/catalogue.h"

namespace kavor::sim {
namespace {
namespace KAVOR_UNITY_ID {

// Reads [first, last] of socket 1 as the read and verify operations walk it, and counts
// the bytes that differ from the chip's cells.
int ReadDiffering(testing::TestMachine& m, int32_t first, int32_t last) {
  Context& c = m.context;
  const Chip& chip = *m.card.ChipIn(1);
  BeginRead(c);
  c.state.Socket = 0;
  SelectSocket(c);
  for (int32_t a = 0; a < first; ++a) NextAddress(c);
  int differing = 0;
  for (int32_t a = first; a <= last; ++a) {
    differing += ReadData(c) != chip.Cell(a);
    NextAddress(c);
  }
  ReleaseCard(c);
  return differing;
}

TEST(TimingTest, ThirtyNineStepsAreTwiceTheWorstSettlingNeedRoundedUpToAStep) {
  EXPECT_EQ(WorstSettlingNs(), 450 + 765) << "a 450 ns part behind the counter's ripple";
  EXPECT_GE(kAddressSettleSteps * kCountStepNs, 2 * WorstSettlingNs());
  EXPECT_LT(kAddressSettleSteps * (kCountStepNs - 1), 2 * WorstSettlingNs());
}

TEST(TimingTest, EveryTypeReadsAndVerifiesWithNoUnsettledReadAtTheStepLength) {
  for (const EpromType& type : TypeCatalogue()) {
    SCOPED_TRACE(::testing::Message() << "type " << type.index);
    testing::TestMachine m;
    m.card.Insert(1, testing::PatternedChip(type.index));
    m.Configure(type.index);
    const int32_t last = std::min(type.top, 0x3FFF);
    EXPECT_EQ(ReadDiffering(m, 0, last), 0) << "read";
    EXPECT_EQ(ReadDiffering(m, 0, last), 0) << "verify";
    EXPECT_EQ(ReadDiffering(m, type.top - 0x10, type.top), 0) << "from a later start";
    EXPECT_TRUE(m.card.faults().empty());
  }
}

TEST(TimingTest, AStepAQuarterAsLongReadsUnsettledBitsOfTheSlowestPartsOnly) {
  for (const EpromType& type : TypeCatalogue()) {
    SCOPED_TRACE(::testing::Message() << "type " << type.index);
    testing::TestMachine m(Program::kProgrammer, kCountStepNs / 4);
    m.card.Insert(1, testing::PatternedChip(type.index));
    m.Configure(type.index);
    const bool slowest = m.card.ChipIn(1)->type().access_ns == 450;
    const int differing = ReadDiffering(m, 0, 0x100);
    if (slowest) {
      // Every byte after a counter step; the first, at address 0, had no step to settle from.
      EXPECT_EQ(differing, 0x100);
      EXPECT_EQ(m.card.FaultCount(FaultKind::kUnsettledRead), 0x100);
      EXPECT_TRUE(m.card.HasFault(FaultKind::kUnsettledRead, 1));
    } else {
      EXPECT_EQ(differing, 0);
      EXPECT_TRUE(m.card.faults().empty());
    }
  }
}

TEST(TimingTest, AReadRightAfterTheCounterStepsIsUnsettledAndOneAfterTheWaitIsNot) {
  testing::TestMachine m;
  m.card.Insert(1, testing::PatternedChip(6));
  m.Configure(6);
  Context& c = m.context;
  BeginRead(c);
  SelectSocket(c);
  EXPECT_EQ(ReadData(c), testing::PatternByte(0))
      << "chip enable low one access before: 500 ns >= 450";
  WriteLatch(c, Latch::kA, static_cast<uint8_t>(LatchShadow(c, Latch::kA) | kCounterClock));
  WriteLatch(c, Latch::kA, static_cast<uint8_t>(LatchShadow(c, Latch::kA) & ~kCounterClock));
  EXPECT_NE(ReadData(c), testing::PatternByte(1)) << "no wait after the step";
  EXPECT_EQ(m.card.FaultCount(FaultKind::kUnsettledRead), 1);
  m.clock.Count(kAddressSettleSteps);
  EXPECT_EQ(ReadData(c), testing::PatternByte(1));
  EXPECT_EQ(m.card.FaultCount(FaultKind::kUnsettledRead), 1);
  ReleaseCard(c);
}

// A read of a patterned 2716 and its second byte (BBh) programmed to 00h with the 2716's
// own pulse, as the operations do them: the card's trace.
std::vector<TraceEntry> ReadAndProgramA2716(testing::TestMachine& m) {
  constexpr int16_t k2716 = 1;
  m.card.Insert(1, testing::PatternedChip(k2716));
  m.card.SetTrace(true);
  m.Configure(k2716);
  Context& c = m.context;
  EXPECT_EQ(ReadDiffering(m, 0, 0x7FF), 0);
  ResetAddress(c);
  EnterProgramMode(c);
  NextAddress(c);
  c.state.SpeedPulse = 25;
  c.state.PulsePass = kTrialPulse;
  WriteData(c, 0x00);
  ProgramByte(c);
  VppOff(c);
  ReleaseCard(c);
  EXPECT_EQ(m.card.ChipIn(1)->Cell(1), 0x00) << "the byte took";
  EXPECT_TRUE(m.card.faults().empty());
  return m.card.trace();
}

// The -sim programs' clock on real time keeps the card's time as the waits asked: every
// access is timed as on the virtual clock, so a run repeats exactly and its times count
// from the card's start, while each wait really lasts.
TEST(TimingTest, OnRealTimeTheBenchTimesEveryAccessAsTheVirtualClockDoes) {
  RealClock wall;
  BenchClock real_time(wall);
  testing::TestMachine on_real_time(&real_time);
  const std::vector<TraceEntry> real = ReadAndProgramA2716(on_real_time);
  testing::TestMachine on_virtual_clock;
  const std::vector<TraceEntry> virtual_trace = ReadAndProgramA2716(on_virtual_clock);
  ASSERT_FALSE(real.empty());
  EXPECT_EQ(real, virtual_trace);
  EXPECT_EQ(real_time.NowNs(), on_virtual_clock.clock.NowNs());
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::sim
