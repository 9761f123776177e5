// Each program family on the simulated chips, through the card operations: program mode as
// the type configuration sets it up (with the outputs off for the 27100 family at either
// speed), and the byte program cycle of each family written out.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "card/registers.h"
#include "support/card_ports.h"
#include "testing/test_machine.h"
#include "types/catalogue.h"

namespace kavor::sim {
namespace {
namespace KAVOR_UNITY_ID {

using testing::ChipOfType;
constexpr int16_t kFast = kFastSpeed;
constexpr int16_t kNormal = kNormalSpeed;

using CardStep = void (*)(Context&);

// How long the pulse of the cycle below lasts: what the test sets (the program's own length
// unless a test shortens it).
int64_t g_wait_ns = 0;
void PulseWait(Context& c) {
  static_cast<VirtualClock&>(c.clock).Advance(g_wait_ns);
}
void TakeReadBack(Context& c) {
  c.state.ReadBack = ReadData(c);
}

struct FamilySteps {
  ProgramFamily family;
  std::vector<CardStep> program_mode;  // after ResetAddress
  std::vector<CardStep> cycle;         // the data drive on, the pulse, the read-back
};

const std::vector<FamilySteps> kFamilies{
    {ProgramFamily::k2716,
     {Vcc6On, OutputsOff, ChipEnablesLow, VppOn},
     {DataDriveOn, ChipEnablesHigh, PulseWait, VppSwitchOff, ChipEnablesLow, DataDriveOff,
      ChipEnableFirst, OutputsOn, TakeReadBack, OutputsOff, ChipEnablesLow, VppSwitchOn}},
    {ProgramFamily::k2732,
     {Vcc6On, ChipEnablesHigh, OutputsOn, ProgramLineHigh, VppOn},
     {DataDriveOn, ProgramLineLow, ChipEnablesLow, PulseWait, ChipEnablesHigh, ProgramLineHigh,
      DataDriveOff, ChipEnableFirst, TakeReadBack, ChipEnablesHigh}},
    {ProgramFamily::k2764,
     {Vcc6On, ChipEnablesHigh, ProgramLineHigh, OutputsOff, VppOn},
     {DataDriveOn, ChipEnablesLow, ProgramLineLow, PulseWait, ProgramLineHigh, DataDriveOff,
      ChipEnableFirst, OutputsOn, TakeReadBack, OutputsOff, ChipEnablesHigh}},
    {ProgramFamily::k27256,
     {Vcc6On, ChipEnablesHigh, OutputsOff, VppOn},
     {DataDriveOn, ChipEnablesLow, PulseWait, ChipEnablesHigh, DataDriveOff, OutputsOn,
      ChipEnableFirst, ChipEnablesHigh, TakeReadBack, OutputsOff}},
    {ProgramFamily::k27512,
     {Vcc6On, ChipEnablesHigh, OutputsOn, ProgramLineHigh, VppOn},
     {DataDriveOn, ProgramLineLow, ChipEnablesLow, PulseWait, ChipEnablesHigh, DataDriveOff,
      ProgramLineHigh, ChipEnableFirst, TakeReadBack, ChipEnablesHigh}},
    {ProgramFamily::k27100,
     {Vcc6On, ChipEnablesHigh, OutputsOff, ProgramLineHigh, VppOn},
     {DataDriveOn, ChipEnablesLow, ProgramLineLow, PulseWait, ProgramLineHigh, DataDriveOff,
      ChipEnableFirst, OutputsOn, TakeReadBack, OutputsOff, ChipEnablesHigh}},
};

const FamilySteps& StepsOf(ProgramFamily family) {
  for (const FamilySteps& steps : kFamilies) {
    if (steps.family == family) return steps;
  }
  throw std::logic_error("no family");
}

using namespace card_ports;

// The trial and closing pulses of a type at a speed, in nanoseconds: the base pulse at
// Normal, half of it at Fast, the closing pulse half the trial; the 27100 family 1 ms and a
// ShortPause at either speed.
int64_t TrialNs(const EpromType& type, int16_t speed) {
  if (type.family == ProgramFamily::k27100) return kMs;
  return (speed == kNormal ? type.base_pulse : type.base_pulse / 2) * kMs;
}
int64_t ClosingNs(const EpromType& type, int16_t speed) {
  if (type.family == ProgramFamily::k27100) return 9 * kCountStepNs;
  return (speed == kNormal ? type.base_pulse : type.base_pulse / 2) / 2 * kMs;
}

uint8_t Data(int32_t address) {
  return static_cast<uint8_t>(address * 37 + 11);
}

class FamilyTest : public ::testing::Test {
 protected:
  void InsertGang(int16_t type, int gang) {
    for (int socket = 1; socket <= SimCard::kSockets; ++socket) {
      if (socket <= gang) {
        m.card.Insert(socket, ChipOfType(type, static_cast<uint64_t>(socket)));
      } else {
        m.card.Remove(socket);
      }
    }
  }
  const EpromType& Type() const { return *FindType(c.state.TypeIndex); }
  void EnterProgramModeAt(int32_t address) {
    ResetAddress(c);
    for (CardStep step : StepsOf(Type().family).program_mode) step(c);
    for (int32_t a = 0; a < address; ++a) NextAddress(c);
  }
  // Trial pulses with `data` on the lines until socket 1 reads it back, at most `limit`:
  // how many it took, or 0 when it never read back.
  int PulseUntilReadBack(uint8_t data, int limit) {
    WriteData(c, data);
    g_wait_ns = TrialNs(Type(), c.state.Speed);
    for (int pulses = 1; pulses <= limit; ++pulses) {
      for (CardStep step : StepsOf(Type().family).cycle) step(c);
      if ((c.state.ReadBack & 0xFF) == data) return pulses;
    }
    return 0;
  }
  // A program pass over [first, last] as the write operation gives it: trial pulses until
  // socket 1 reads each byte back, at most ten, then one closing pulse. The most trial
  // pulses any byte took; 0 when a byte never read back.
  int ProgramPass(int32_t first, int32_t last) {
    EnterProgramModeAt(first);
    int most = 0;
    for (int32_t a = first; a <= last; ++a) {
      const int pulses = PulseUntilReadBack(Data(a), 10);
      if (pulses == 0) return 0;
      most = std::max(most, pulses);
      g_wait_ns = ClosingNs(Type(), c.state.Speed);
      for (CardStep step : StepsOf(Type().family).cycle) step(c);
      NextAddress(c);
    }
    VppOff(c);
    return most;
  }
  // Bytes of [first, last] in a socket that differ from what was programmed.
  int BadBytes(int socket, int32_t first, int32_t last) {
    int bad = 0;
    for (int32_t a = first; a <= last; ++a) bad += m.card.ChipIn(socket)->Cell(a) != Data(a);
    return bad;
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

TEST_F(FamilyTest, AHealthyChipOfEveryTypeTakesEveryByteAtTheFirstTrialPulseWithNoFault) {
  for (const EpromType& type : TypeCatalogue()) {
    for (int16_t speed : {kNormal, kFast}) {
      SCOPED_TRACE(::testing::Message() << "type " << type.index << " speed " << speed);
      InsertGang(type.index, 2);
      m.card.ClearFaults();
      m.Configure(type.index, speed);
      const int32_t first = type.size() - std::min<int32_t>(type.size(), 0x400);
      EXPECT_EQ(ProgramPass(first, type.top), 1);
      EXPECT_EQ(FaultKinds(), std::set<FaultKind>{});
      for (int socket = 1; socket <= 2; ++socket) {
        EXPECT_EQ(BadBytes(socket, first, type.top), 0) << "socket " << socket;
        EXPECT_EQ(m.ReadSocket(socket, type.top), Data(type.top)) << "socket " << socket;
      }
      EXPECT_TRUE(m.card.faults().empty());
    }
  }
}

TEST_F(FamilyTest, APulseOfAQuarterOfTheTrialLengthLeavesTheBytesUnprogrammed) {
  for (const EpromType& type : TypeCatalogue()) {
    SCOPED_TRACE(::testing::Message() << "type " << type.index);
    InsertGang(type.index, 1);
    m.Configure(type.index, kFast);
    EnterProgramModeAt(0);
    for (int32_t a = 0; a < 0x100; ++a) {
      WriteData(c, 0x00);
      g_wait_ns = TrialNs(type, kFast) / 4;
      for (CardStep step : StepsOf(type.family).cycle) step(c);
      NextAddress(c);
    }
    VppOff(c);
    EXPECT_EQ(ProgrammedCells(1), 0);
  }
}

TEST_F(FamilyTest, TheUnmended27100SetUpAtFastSpeedDrivesAgainstTheChips) {
  // Program mode with the outputs on: the first cycle enables the chips in verify mode
  // while the card drives the data.
  InsertGang(15, 1);
  m.Configure(15, kFast);
  ResetAddress(c);
  for (CardStep step : {Vcc6On, ChipEnablesHigh, OutputsOn, ProgramLineHigh, VppOn}) step(c);
  EXPECT_EQ(PulseUntilReadBack(0x12, 10), 2) << "OE low: the first pulse does not program";
  EXPECT_TRUE(m.card.HasFault(FaultKind::kBusConflict, 1));
  VppOff(c);
}

TEST_F(FamilyTest, AMarginalChipBehindAHealthySocket1FailsItsVerifyAndASecondPassProgramsIt) {
  m.card.Insert(1, Chip("2764", 11));
  Chip marginal("2764", 12);
  marginal.SetWeakShare(30);
  m.card.Insert(2, marginal);
  m.Configure(6, kFast);
  EXPECT_EQ(ProgramPass(0, 0x7FF), 1) << "socket 1 takes every byte at once";
  EXPECT_EQ(BadBytes(1, 0, 0x7FF), 0);
  const int bad = BadBytes(2, 0, 0x7FF);
  EXPECT_GT(bad, 0x800 * 15 / 100) << "its weak bytes had 1.5 trial pulses of 2 or 3";
  EXPECT_LT(bad, 0x800 * 30 / 100);
  EXPECT_EQ(ProgramPass(0, 0x7FF), 1);
  EXPECT_EQ(BadBytes(2, 0, 0x7FF), 0) << "three trial pulses' worth now";
  EXPECT_TRUE(m.card.faults().empty());
}

TEST_F(FamilyTest, ChipsOfA27256GangThatDifferContendAtTheReadBackAndAgreeingOnesDoNot) {
  InsertGang(10, 4);
  m.Configure(10, kFast);
  EXPECT_EQ(ProgramPass(0, 0xFF), 1);
  EXPECT_FALSE(m.card.HasFault(FaultKind::kChipContention)) << "all four agree";
  // One chip differs at one byte, in a bit programming cannot give back: of the chips
  // driving together a 0 bit wins, so socket 1 never reads the byte back.
  m.card.ChipIn(3)->SetCell(0x100, Data(0x100) & 0xFE);
  EXPECT_EQ(ProgramPass(0x100, 0x100), 0);
  VppOff(c);
  EXPECT_EQ(m.card.FaultCount(FaultKind::kChipContention), 10) << "every read-back";
  EXPECT_TRUE(m.card.HasFault(FaultKind::kChipContention, 3));
  EXPECT_EQ(FaultKinds(), std::set<FaultKind>{FaultKind::kChipContention});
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
    EnterProgramModeAt(0x5A5);
    EXPECT_EQ(PulseUntilReadBack(0x3C, 3), 0);
    VppOff(c);
    const Chip& chip = *m.card.ChipIn(1);
    EXPECT_TRUE(chip.damaged());
    EXPECT_EQ(ProgrammedCells(1), 0) << "a damaged chip takes nothing";
    EXPECT_EQ(m.card.FaultCount(FaultKind::kOverVoltage), 1) << "recorded once";
    EXPECT_TRUE(m.card.HasFault(FaultKind::kOverVoltage, 1));
    int differs = 0;
    for (int32_t a = 0; a < 8; ++a) {
      const uint8_t first = m.ReadSocket(1, a);
      EXPECT_EQ(m.ReadSocket(1, a), first) << "the same garbage every time";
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
    EnterProgramModeAt(0x5A5);
    EXPECT_EQ(PulseUntilReadBack(0x3C, 3), 0);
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
    EnterProgramModeAt(0x5A5);
    EXPECT_EQ(PulseUntilReadBack(0x3C, 3), 0);
    VppOff(c);
    EXPECT_TRUE(m.card.HasFault(FaultKind::kLayoutMismatch, 1));
    EXPECT_EQ(ProgrammedCells(1), 0);
    m.Configure(type);
    EXPECT_EQ(m.ReadSocket(1, 0x5A5), Chip::kErased);
  }
}

TEST_F(FamilyTest, AWeakByteNeedsTheNumberOfTrialPulsesItWasGivenAndDeadBitsNeverReadBack) {
  for (int16_t type : {1, 4, 7, 8, 10, 13, 14}) {
    for (int pulses : {2, 3, 7}) {
      SCOPED_TRACE(::testing::Message() << "type " << type << " pulses " << pulses);
      Chip chip = ChipOfType(type);
      chip.SetWeakByte(0x5A5, pulses);
      chip.SetDeadBits(0x5A6, 0x81);
      m.card.Insert(1, chip);
      m.Configure(type, kFast);
      EnterProgramModeAt(0x5A5);
      EXPECT_EQ(PulseUntilReadBack(0x3C, 10), pulses);
      NextAddress(c);
      EXPECT_EQ(PulseUntilReadBack(0x00, 10), 0);
      VppOff(c);
      EXPECT_EQ(m.ReadSocket(1, 0x5A5), 0x3C);
      EXPECT_EQ(m.ReadSocket(1, 0x5A6), 0x81);
    }
  }
}

TEST_F(FamilyTest, PulseTimeAddsUpOnOneByteAndEndsWhenTheCounterMoves) {
  // A 2764: the pulse is ProgramLine low with CE low, OE high, Vpp on and the data driven.
  m.card.Insert(1, Chip("2764", 4));
  m.Configure(6);
  EnterProgramModeAt(0);
  const Chip& chip = *m.card.ChipIn(1);
  auto pulse = [&](int64_t ns) {
    ProgramLineLow(c);
    m.clock.Advance(ns);
    ProgramLineHigh(c);
  };
  WriteData(c, 0x00);
  ChipEnablesLow(c);
  pulse(8 * kMs);
  EXPECT_EQ(chip.Cell(0), 0xFF) << "the data not driven: nothing programs";
  DataDriveOn(c);
  pulse(chip.NeededNs(0) / 2);
  EXPECT_EQ(chip.Cell(0), 0xFF) << "half of what it needs";
  pulse(chip.NeededNs(0) / 2);
  EXPECT_EQ(chip.Cell(0), 0x00) << "the second half adds up";

  // A pulse that spans a counter step ends on the old byte; the new byte starts afresh.
  ProgramLineLow(c);
  m.clock.Advance(chip.NeededNs(1) / 2);
  NextAddress(c);
  m.clock.Advance(chip.NeededNs(1) / 2);
  ProgramLineHigh(c);
  EXPECT_EQ(chip.Cell(1), 0xFF) << "half on address 1 only";
  pulse(chip.NeededNs(1) / 2);
  EXPECT_EQ(chip.Cell(1), 0x00);
  EXPECT_EQ(chip.Cell(2), 0xFF);
  VppOff(c);
  EXPECT_TRUE(m.card.faults().empty());
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::sim
