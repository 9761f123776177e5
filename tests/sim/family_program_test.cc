// Each program family on the simulated chips, through the card operations: program mode as
// the type configuration sets it up, and the byte program cycle of each family written out.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "card/registers.h"
#include "testing/test_machine.h"
#include "types/catalogue.h"

namespace kavor::sim {
namespace {

constexpr int16_t kFast = kFastSpeed;
constexpr int16_t kNormal = kNormalSpeed;

using CardStep = void (*)(Context&);

void PulseWait(Context& c) {
  c.clock.DelayMs(c.state.PulseLength);
}
void TakeReadBack(Context& c) {
  c.state.ReadBack = ReadData(c);
}

// One program pulse and the read-back from socket 1, per family: the data drive on, then
// the family's pulse start, the wait, what follows up to the read, the read, and after it.
struct Cycle {
  ProgramFamily family;
  std::vector<CardStep> steps;
};

const std::vector<Cycle> kCycles{
    {ProgramFamily::k2716,
     {DataDriveOn, ChipEnablesHigh, PulseWait, VppSwitchOff, ChipEnablesLow, DataDriveOff,
      ChipEnableFirst, OutputsOn, TakeReadBack, OutputsOff, ChipEnablesLow, VppSwitchOn}},
    {ProgramFamily::k2732,
     {DataDriveOn, ProgramLineLow, ChipEnablesLow, PulseWait, ChipEnablesHigh, ProgramLineHigh,
      DataDriveOff, ChipEnableFirst, TakeReadBack, ChipEnablesHigh}},
    {ProgramFamily::k2764,
     {DataDriveOn, ChipEnablesLow, ProgramLineLow, PulseWait, ProgramLineHigh, DataDriveOff,
      ChipEnableFirst, OutputsOn, TakeReadBack, OutputsOff, ChipEnablesHigh}},
    {ProgramFamily::k27256,
     {DataDriveOn, ChipEnablesLow, PulseWait, ChipEnablesHigh, DataDriveOff, OutputsOn,
      ChipEnableFirst, ChipEnablesHigh, TakeReadBack, OutputsOff}},
    {ProgramFamily::k27512,
     {DataDriveOn, ProgramLineLow, ChipEnablesLow, PulseWait, ChipEnablesHigh, DataDriveOff,
      ProgramLineHigh, ChipEnableFirst, TakeReadBack, ChipEnablesHigh}},
    {ProgramFamily::k27100,
     {DataDriveOn, ChipEnablesLow, ProgramLineLow, PulseWait, ProgramLineHigh, DataDriveOff,
      ChipEnableFirst, OutputsOn, TakeReadBack, OutputsOff, ChipEnablesHigh}},
};

const std::vector<CardStep>& CycleOf(ProgramFamily family) {
  for (const Cycle& cycle : kCycles) {
    if (cycle.family == family) return cycle.steps;
  }
  throw std::logic_error("no cycle");
}

// The trial pulse of a type: the base pulse at Normal speed, half of it at Fast; the 27100
// family always 1 ms.
int16_t TrialPulseMs(const EpromType& type, int16_t speed) {
  if (type.family == ProgramFamily::k27100) return 1;
  return static_cast<int16_t>(speed == kNormal ? type.base_pulse : type.base_pulse / 2);
}

constexpr int32_t kAddress = 0x5A5;  // inside the smallest chip
constexpr uint8_t kData = 0x3C;

class FamilyTest : public ::testing::Test {
 protected:
  void InsertGang(int16_t type, int gang) {
    for (int socket = 1; socket <= SimCard::kSockets; ++socket) {
      if (socket <= gang) {
        m.card.Insert(socket, Chip(type));
      } else {
        m.card.Remove(socket);
      }
    }
  }
  // Program mode as the write operation enters it, the counter stepped to `address`.
  void EnterProgramModeAt(int32_t address) {
    ResetAddress(c);
    EnterProgramMode(c);
    for (int32_t a = 0; a < address; ++a) NextAddress(c);
  }
  // Trial pulses with `data` on the lines until socket 1 reads it back, at most `limit`:
  // how many it took, or 0 when it never read back.
  int PulseUntilReadBack(uint8_t data, int limit) {
    const EpromType& type = *FindType(c.state.TypeIndex);
    WriteData(c, data);
    c.state.PulseLength = TrialPulseMs(type, c.state.Speed);
    for (int pulses = 1; pulses <= limit; ++pulses) {
      for (CardStep step : CycleOf(type.family)) step(c);
      if ((c.state.ReadBack & 0xFF) == data) return pulses;
    }
    return 0;
  }
  int ProgrammedCells(int socket) {
    int n = 0;
    for (uint8_t cell : m.card.ChipIn(socket)->cells()) n += cell != Chip::kErased;
    return n;
  }
  std::set<FaultKind> FaultKinds() const {
    std::set<FaultKind> kinds;
    for (const Fault& f : m.card.faults()) kinds.insert(f.kind);
    return kinds;
  }

  testing::TestMachine m;
  Context& c = m.context;
};

TEST_F(FamilyTest, EveryTypeProgramsAByteAtItsFirstTrialPulseAndReadsItBack) {
  for (const EpromType& type : TypeCatalogue()) {
    for (int16_t speed : {kNormal, kFast}) {
      for (int gang : {1, 2, 4}) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << type.index << " speed " << speed << " gang " << gang);
        InsertGang(type.index, gang);
        m.card.ClearFaults();
        m.Configure(type.index, speed);
        EnterProgramModeAt(kAddress);
        EXPECT_EQ(PulseUntilReadBack(kData, 10), 1);
        VppOff(c);
        for (int socket = 1; socket <= gang; ++socket) {
          EXPECT_EQ(m.ReadSocket(socket, kAddress), kData) << "socket " << socket;
          EXPECT_EQ(ProgrammedCells(socket), 1) << "socket " << socket;
          EXPECT_FALSE(m.card.ChipIn(socket)->damaged());
        }
        // The 2716 family reads back with VppSwitchOff after VppOn, which leaves VppIdle
        // and VppSwitch both clear. Everything else is clean.
        std::set<FaultKind> expected;
        if (type.family == ProgramFamily::k2716) expected.insert(FaultKind::kVppIdleEqualsSwitch);
        EXPECT_EQ(FaultKinds(), expected);
      }
    }
  }
}

// The lowest-rated type of each family (12.5 V), to be given a higher voltage.
const std::vector<int16_t> kLowRated{2, 5, 7, 9, 11, 13, 14};

TEST_F(FamilyTest, AVoltageAboveTheRatingDamagesTheChipWhichThenNeverProgramsAndReadsGarbage) {
  for (int16_t type : kLowRated) {
    SCOPED_TRACE(::testing::Message() << "type " << type);
    InsertGang(type, 1);
    m.card.ClearFaults();
    m.Configure(type);
    // The 25 V level of the 2716 and 2732 instead of the chip's 12.5 V.
    WriteLatch(c, Latch::kA, static_cast<uint8_t>(LatchShadow(c, Latch::kA) | kVpp25Select));
    EnterProgramModeAt(kAddress);
    EXPECT_EQ(PulseUntilReadBack(kData, 3), 0);
    VppOff(c);
    const Chip& chip = *m.card.ChipIn(1);
    EXPECT_TRUE(chip.damaged());
    EXPECT_EQ(ProgrammedCells(1), 0) << "a damaged chip takes nothing";
    int over = 0;
    for (const Fault& f : m.card.faults()) over += f.kind == FaultKind::kOverVoltage;
    EXPECT_EQ(over, 1) << "recorded once";
    EXPECT_TRUE(m.card.HasFault(FaultKind::kOverVoltage, 1));
    // Garbage, the same on every read.
    int differs = 0;
    for (int32_t a = 0; a < 8; ++a) {
      const uint8_t first = m.ReadSocket(1, a);
      EXPECT_EQ(m.ReadSocket(1, a), first);
      differs += first != chip.Cell(a);
    }
    EXPECT_GT(differs, 0);
  }
}

TEST_F(FamilyTest, AVoltageBelowTheRatingProgramsNothingAndIsRecorded) {
  // A chip and the lower-rated type of its family and layout selected for it.
  const std::vector<std::pair<int16_t, int16_t>> chip_and_selected{
      {1, 2}, {3, 5}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {12, 13}};
  for (const auto& [chip, selected] : chip_and_selected) {
    SCOPED_TRACE(::testing::Message() << "type " << chip << " selected as " << selected);
    InsertGang(chip, 1);
    m.card.ClearFaults();
    m.Configure(selected);
    EnterProgramModeAt(kAddress);
    EXPECT_EQ(PulseUntilReadBack(kData, 3), 0);
    VppOff(c);
    EXPECT_TRUE(m.card.HasFault(FaultKind::kUnderVoltage, 1));
    EXPECT_EQ(ProgrammedCells(1), 0);
    EXPECT_FALSE(m.card.ChipIn(1)->damaged());
  }
}

TEST_F(FamilyTest, UnderTheLayoutOfAnotherSizeNothingHappensAndTheMismatchIsRecorded) {
  for (int16_t type : {1, 3, 6, 8, 10, 12, 14}) {
    SCOPED_TRACE(::testing::Message() << "type " << type);
    InsertGang(type, 1);
    m.card.ClearFaults();
    m.Configure(type);
    const uint8_t b = LatchShadow(c, Latch::kB);
    const uint8_t other = static_cast<uint8_t>((b & kSocketLayoutMask) % 8 + 1);
    WriteLatch(c, Latch::kB, static_cast<uint8_t>((b & ~kSocketLayoutMask) | other));
    EnterProgramModeAt(kAddress);
    EXPECT_EQ(PulseUntilReadBack(kData, 3), 0);
    VppOff(c);
    EXPECT_TRUE(m.card.HasFault(FaultKind::kLayoutMismatch, 1));
    EXPECT_EQ(ProgrammedCells(1), 0);
    EXPECT_FALSE(m.card.ChipIn(1)->damaged());
    m.Configure(type);
    EXPECT_EQ(m.ReadSocket(1, kAddress), Chip::kErased);
  }
}

// One type of each family, at the speed whose trial pulse is exactly what a healthy byte
// needs (the 27100 family's is 1 ms at either speed; Normal avoids its Fast first pulse).
struct ShortestPulse {
  int16_t type;
  int16_t speed;
};
const std::vector<ShortestPulse> kShortestPulses{{1, kFast},  {4, kFast},  {7, kFast},   {8, kFast},
                                                 {10, kFast}, {13, kFast}, {14, kNormal}};

TEST_F(FamilyTest, AWeakByteNeedsTheNumberOfPulsesItWasGiven) {
  for (const ShortestPulse& run : kShortestPulses) {
    for (int pulses : {2, 3, 7}) {
      SCOPED_TRACE(::testing::Message() << "type " << run.type << " pulses " << pulses);
      Chip chip(run.type);
      chip.SetWeakByte(kAddress, pulses);
      m.card.Insert(1, chip);
      m.Configure(run.type, run.speed);
      EnterProgramModeAt(kAddress);
      EXPECT_EQ(PulseUntilReadBack(kData, 10), pulses);
      VppOff(c);
      EXPECT_EQ(m.ReadSocket(1, kAddress), kData);
    }
  }
}

TEST_F(FamilyTest, DeadBitsNeverReadBack) {
  for (const ShortestPulse& run : kShortestPulses) {
    SCOPED_TRACE(::testing::Message() << "type " << run.type);
    Chip chip(run.type);
    chip.SetDeadBits(kAddress, 0x81);
    m.card.Insert(1, chip);
    m.Configure(run.type, run.speed);
    EnterProgramModeAt(kAddress);
    EXPECT_EQ(PulseUntilReadBack(0x00, 10), 0);
    VppOff(c);
    EXPECT_EQ(m.ReadSocket(1, kAddress), 0x81);
  }
}

TEST_F(FamilyTest, PulseTimeAddsUpOnOneByteAndEndsWhenTheCounterMoves) {
  // A 2764 needs 4 ms; the pulse is ProgramLine low with CE low, OE high, Vpp on, data on.
  m.card.Insert(1, Chip(6));
  m.Configure(6);
  EnterProgramModeAt(0);
  WriteData(c, 0x00);
  ChipEnablesLow(c);
  auto pulse = [&](int ms) {
    ProgramLineLow(c);
    c.clock.DelayMs(ms);
    ProgramLineHigh(c);
  };
  pulse(8);
  EXPECT_EQ(m.card.ChipIn(1)->Cell(0), 0xFF) << "the data not driven: nothing programs";
  DataDriveOn(c);
  pulse(3);
  EXPECT_EQ(m.card.ChipIn(1)->Cell(0), 0xFF) << "3 ms of 4";
  pulse(1);
  EXPECT_EQ(m.card.ChipIn(1)->Cell(0), 0x00) << "the second pulse adds up to 4 ms";

  // A pulse that spans a counter step ends on the old byte; the new byte starts afresh.
  ProgramLineLow(c);
  c.clock.DelayMs(3);
  NextAddress(c);
  c.clock.DelayMs(3);
  ProgramLineHigh(c);
  EXPECT_EQ(m.card.ChipIn(1)->Cell(1), 0xFF) << "3 ms on address 1 only";
  pulse(1);
  EXPECT_EQ(m.card.ChipIn(1)->Cell(1), 0x00);
  EXPECT_EQ(m.card.ChipIn(1)->Cell(2), 0xFF);

  // New data under a running pulse ends it on the old data.
  NextAddress(c);
  WriteData(c, 0xF0);
  ProgramLineLow(c);
  c.clock.DelayMs(4);
  WriteData(c, 0x0F);
  c.clock.DelayMs(2);
  ProgramLineHigh(c);
  EXPECT_EQ(m.card.ChipIn(1)->Cell(2), 0xF0) << "4 ms of F0h, then 2 ms of 0Fh";
  pulse(2);
  EXPECT_EQ(m.card.ChipIn(1)->Cell(2), 0x00) << "0Fh has had its 4 ms";
  VppOff(c);
  EXPECT_TRUE(m.card.faults().empty());
}

}  // namespace
}  // namespace kavor::sim
