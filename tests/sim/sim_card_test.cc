// The card at port level: counter, latches, loop-back, presence, bad ports, the data lines
// and the trace, written as raw port sequences.
#include "sim/sim_card.h"

#include <gtest/gtest.h>

#include <vector>

#include "hardware/virtual_clock.h"
#include "support/card_ports.h"

namespace kavor::sim {
namespace {
namespace KAVOR_UNITY_ID {

using namespace card_ports;

struct Write {
  uint16_t port;
  uint8_t value;
};

class SimCardTest : public ::testing::Test {
 protected:
  void Run(const std::vector<Write>& writes) {
    for (const Write& w : writes) card.Out(w.port, w.value);
  }

  // The clock stands before the card because members are built in this order and the card is built
  // from it.
  VirtualClock clock;
  SimCard card{clock};
};

// The first write of a case takes latch A from its idle 0Fh to 0Ch, so clock and reset fall
// together, and that edge is not counted. In the first case only the two later steps from 0Dh to
// 0Ch count, which gives 2.
TEST_F(SimCardTest, CounterIsHeldByResetAndCountsFallingClockEdges) {
  struct Case {
    const char* name;
    std::vector<Write> writes;
    int32_t counter;
  };
  // Latch A: bit 0 CounterClock, bit 1 CounterReset; 0Ch both low, 0Dh clock high.
  const std::vector<Case> cases{
      {"falling edges count", {{kA, 0x0C}, {kA, 0x0D}, {kA, 0x0C}, {kA, 0x0D}, {kA, 0x0C}}, 2},
      {"a rising edge does not", {{kA, 0x0C}, {kA, 0x0D}}, 0},
      {"held while reset is high", {{kA, 0x0F}, {kA, 0x0E}, {kA, 0x0F}, {kA, 0x0E}}, 0},
      {"reset clears the count",
       {{kA, 0x0C}, {kA, 0x0D}, {kA, 0x0C}, {kA, 0x0E}, {kA, 0x0C}, {kA, 0x0D}, {kA, 0x0C}},
       1},
      {"other latch A bits leave it", {{kA, 0x0C}, {kA, 0x0D}, {kA, 0x0C}, {kA, 0xF4}}, 1},
      {"latches B and C leave it",
       {{kA, 0x0C}, {kA, 0x0D}, {kA, 0x0C}, {kB, 0x00}, {kC, 0x00}, {kB, 0xFF}},
       1},
  };
  // The count outlives a case, so each one starts on a new card with its counter at 0.
  for (const Case& test : cases) {
    SimCard fresh(clock);
    for (const Write& w : test.writes) fresh.Out(w.port, w.value);
    EXPECT_EQ(fresh.counter(), test.counter) << test.name;
  }
}

// 1FFFFh is 131071, the highest 17-bit value. That many clock pulses from 0 reach it, and one more
// brings the counter back to 0.
TEST_F(SimCardTest, CounterCovers17BitsAndWrapsAfterTheLastAddress) {
  card.Out(kA, 0x0C);
  for (int i = 0; i < 0x1FFFF; ++i) Run({{kA, 0x0D}, {kA, 0x0C}});
  EXPECT_EQ(card.counter(), 0x1FFFF);
  Run({{kA, 0x0D}, {kA, 0x0C}});
  EXPECT_EQ(card.counter(), 0);
}

// Latch A is left out of the read-back checks: its port is the one the presence test reads.
TEST_F(SimCardTest, LatchesTakeTheirWritesAndReadBackNothing) {
  EXPECT_EQ(card.latch_a(), 0x0F) << "the card starts idle";
  EXPECT_EQ(card.latch_b(), 0xFF);
  EXPECT_EQ(card.latch_c(), 0xFF);
  Run({{kA, 0x2C}, {kB, 0xC3}, {kC, 0xFE}, {kDataOut, 0x5A}});
  EXPECT_EQ(card.latch_a(), 0x2C);
  EXPECT_EQ(card.latch_b(), 0xC3);
  EXPECT_EQ(card.latch_c(), 0xFE);
  EXPECT_EQ(card.data_out(), 0x5A);
  EXPECT_EQ(card.In(kB), 0xFF) << "write-only";
  EXPECT_EQ(card.In(kC), 0xFF) << "write-only";
  EXPECT_EQ(card.In(kDataOut), 0xFF) << "write-only";
  EXPECT_TRUE(card.faults().empty());
}

// Bit 7 of latch B is active low: 7Fh makes the card drive its data lines, FFh lets them go. The
// cases run on one card, so each begins with the latches and the data byte the case before it
// left.
TEST_F(SimCardTest, EmptySocketsLoopTheDataOutputBackWhileTheCardDrives) {
  struct Case {
    std::vector<Write> writes;
    uint8_t data_in;
  };
  const std::vector<Case> cases{
      {{{kB, 0x7F}, {kDataOut, 0x55}}, 0x55},
      {{{kB, 0x7F}, {kDataOut, 0xAA}}, 0xAA},
      {{{kDataOut, 0x00}, {kB, 0x7F}}, 0x00},
      {{{kB, 0x7F}, {kDataOut, 0x55}, {kB, 0xFF}}, 0xFF},  // drive off: open lines read high
      {{{kB, 0xFF}, {kDataOut, 0x12}}, 0xFF},
  };
  for (const Case& test : cases) {
    Run(test.writes);
    EXPECT_EQ(card.In(kDataIn), test.data_in) << "after writing " << int(test.writes.back().value);
  }
  EXPECT_TRUE(card.faults().empty());
}

// A present card must answer something other than 6Fh at latch A's port, since 6Fh is what an
// absent one reads. The writes of 00h would show in any latch that took them, because the idle
// values are 0Fh and FFh.
TEST_F(SimCardTest, PresenceIsNot6FhAndAnAbsentCardReads6FhEverywhere) {
  EXPECT_NE(card.In(kA), 0x6F);
  card.SetPresent(false);
  for (uint16_t port : {kDataIn, kDataOut, kA, kB, kC}) EXPECT_EQ(card.In(port), 0x6F) << port;
  Run({{kA, 0x00}, {kB, 0x00}, {kC, 0x00}, {kDataOut, 0x00}});
  EXPECT_EQ(card.latch_a(), 0x0F) << "writes change nothing";
  EXPECT_EQ(card.latch_b(), 0xFF);
  EXPECT_EQ(card.latch_c(), 0xFF);
  EXPECT_EQ(card.data_out(), 0xFF);
}

TEST_F(SimCardTest, AccessesOutsideTheCardOrAtOddAddressesAreRecordedAndIgnored) {
  clock.Advance(500);
  int64_t accesses = 0;
  // 38Eh, 39Ah and 3F8h are even but outside the card's 390h to 398h; the others are odd. Every
  // one must be refused on its own, hence the cleared fault list at each turn.
  for (uint16_t port : {0x38E, 0x391, 0x393, 0x397, 0x399, 0x39A, 0x3F8}) {
    card.ClearFaults();
    card.Out(port, 0x00);
    ASSERT_EQ(card.faults().size(), 1u) << port;
    const Fault& f = card.faults().front();
    EXPECT_EQ(f.kind, FaultKind::kBadPort);
    EXPECT_EQ(f.port, port);
    EXPECT_EQ(f.socket, 0);
    EXPECT_EQ(f.time_ns, 500 + 1000 * accesses) << "each access before took a bus cycle";
    // A turn makes one write and one read of 1000 ns each, so the third port's write is stamped
    // 500 + 4000 ns.
    accesses += 2;
    EXPECT_EQ(card.In(port), 0xFF) << port;
    EXPECT_EQ(card.faults().size(), 2u) << "the read is recorded too";
  }
  EXPECT_EQ(card.latch_a(), 0x0F);
  EXPECT_EQ(card.latch_b(), 0xFF);
  EXPECT_EQ(card.latch_c(), 0xFF);
  EXPECT_EQ(card.data_out(), 0xFF);
}

TEST_F(SimCardTest, VppSwitchAndVppIdleBothSetIsTheOneConflictingStateAndRecordedOnce) {
  struct Case {
    uint8_t a;
    bool fault;
  };
  // From 0Fh (VppIdle set, VppSwitch clear): bit 2 VppIdle, bit 4 VppSwitch. Both clear
  // is the read level, as with VppIdle set.
  const std::vector<Case> cases{{0x1B, false}, {0x0B, false}, {0x5B, false},
                                {0x1F, true},  {0x0F, false}, {0x5F, true}};
  // Going back to 0Fh first leaves the conflicting state, so each case enters it afresh. 1Fh has
  // bits 2 and 4 both set and is recorded; the 1Eh that follows still has both and adds nothing,
  // so the one record keeps the value 1Fh.
  for (const Case& test : cases) {
    card.Out(kA, 0x0F);
    card.ClearFaults();
    card.Out(kA, test.a);
    card.Out(kA, test.a ^ 0x01);  // a counter clock edge in the same state adds nothing
    EXPECT_EQ(card.faults().size(), test.fault ? 1u : 0u) << std::hex << int(test.a);
    if (test.fault) {
      EXPECT_EQ(card.faults().front().kind, FaultKind::kVppConflict);
      EXPECT_EQ(card.faults().front().value, test.a);
    }
  }
}

// Cell 1 of the first 2764 holds 11h, so a chip that wrongly wrapped 801h to address 1 would not
// give the expected F0h.
TEST_F(SimCardTest, ChipsDriveInReadModeTheyAndTogetherAndSeeTheCounterModuloTheirSize) {
  Chip a("2764"), b("2764"), small("2716");
  a.SetCell(0x801, 0xF0);
  b.SetCell(0x801, 0x3C);
  a.SetCell(1, 0x11);
  small.SetCell(1, 0x77);
  card.Insert(1, a);
  card.Insert(2, b);
  card.Insert(3, small);
  // 2764 layout, outputs on, counter released and stepped to 801h.
  Run({{kB, 0x83}, {kA, 0x2C}});
  for (int i = 0; i < 0x801; ++i) Run({{kA, 0x2D}, {kA, 0x2C}});
  ASSERT_EQ(card.counter(), 0x801);
  // Chip enables are active low, one bit for each socket: FEh enables socket 1, FDh socket 2 and
  // FCh both. With both driving, a line is high only if both chips hold it high: F0h and 3Ch give
  // 30h.
  const std::vector<std::pair<uint8_t, uint8_t>> c_to_data{
      {0xFF, 0xFF}, {0xFE, 0xF0}, {0xFD, 0x3C}, {0xFC, 0x30}};
  for (const auto& [enables, data] : c_to_data) {
    card.Out(kC, enables);
    EXPECT_EQ(card.In(kDataIn), data) << "chip enables " << std::hex << int(enables);
  }
  // C3h differs from 83h in bit 6 alone, which turns the chips' outputs off while both stay
  // enabled under their own layout.
  card.Out(kB, 0xC3);
  EXPECT_EQ(card.In(kDataIn), 0xFF) << "outputs off: nothing drives";
  ASSERT_EQ(card.faults().size(), 1u) << "two chips driving different bytes";
  EXPECT_EQ(card.faults()[0].kind, FaultKind::kChipContention);
  EXPECT_EQ(card.faults()[0].socket, 2);

  // The 2716 under its own layout sees 801h as address 1.
  Run({{kC, 0xFF}, {kB, 0x81}, {kC, 0xFB}});
  // The 2716 has 800h bytes, so 801h modulo 800h is 1. The enables went high before the layout
  // changed; otherwise the two 2764s would have been enabled under the 2716's layout, which is a
  // fault.
  EXPECT_EQ(card.In(kDataIn), 0x77);
}

TEST_F(SimCardTest, AnEnabledChipUnderAnotherLayoutStaysSilentAndIsRecordedOnce) {
  Chip chip("2764A");  // wants layout 3
  chip.SetCell(0, 0x5A);
  card.Insert(2, chip);
  Run({{kB, 0x84}, {kA, 0x0C}});
  card.Out(kC, 0xFD);
  // FCh also enables socket 1, which is empty, so the only chip concerned is still the one in
  // socket 2.
  card.Out(kC, 0xFC);  // still enabled: no second record
  EXPECT_EQ(card.In(kDataIn), 0xFF);
  ASSERT_EQ(card.faults().size(), 1u);
  EXPECT_EQ(card.faults()[0].kind, FaultKind::kLayoutMismatch);
  EXPECT_EQ(card.faults()[0].socket, 2);
  EXPECT_EQ(card.faults()[0].port, kC);
  card.Out(kB, 0x83);
  EXPECT_EQ(card.In(kDataIn), 0x5A) << "its own layout: it answers";
  EXPECT_EQ(card.faults().size(), 1u);
  // The chip is disabled before the layout changes, so the mismatch begins with the last write, a
  // new enabling that gets a record of its own.
  card.Out(kC, 0xFF);
  card.Out(kB, 0x84);
  card.Out(kC, 0xFD);
  EXPECT_EQ(card.faults().size(), 2u) << "enabled again under the wrong layout";
}

// An unprogrammed chip drives FFh. Writing 00h to the data latch does no harm while bit 7 of latch
// B is high; lowering it puts the card's byte against the chip's, and the read then returns the
// card's byte.
TEST_F(SimCardTest, TheCardDrivingWhileAChipDrivesIsABusConflict) {
  card.Insert(1, Chip("2764"));
  Run({{kB, 0x83}, {kA, 0x2C}, {kC, 0xFE}, {kDataOut, 0x00}});
  EXPECT_TRUE(card.faults().empty());
  card.Out(kB, 0x03);
  EXPECT_EQ(card.In(kDataIn), 0x00) << "the data output byte while DataDrive is low";
  ASSERT_EQ(card.faults().size(), 1u);
  EXPECT_EQ(card.faults()[0].kind, FaultKind::kBusConflict);
  EXPECT_EQ(card.faults()[0].socket, 1);
}

TEST_F(SimCardTest, TheTraceRecordsEveryAccessWithItsTimeOnlyWhileOn) {
  Run({{kA, 0x0C}});
  card.In(kDataIn);
  EXPECT_TRUE(card.trace().empty());
  card.SetTrace(true);
  // Two accesses have already taken 2000 ns, so the next write is stamped 3000. It takes 1000 ns
  // itself, and the 250 ns added after it put the following write at 4250.
  clock.Advance(1000);
  card.Out(kB, 0x7F);
  clock.Advance(250);
  card.Out(kDataOut, 0x42);
  card.In(kDataIn);
  // A refused port is traced like any other, with the FFh it read.
  card.In(0x391);
  card.SetTrace(false);
  // Made with the trace off again, so it must not appear as a fifth entry.
  card.In(kDataIn);
  // Bus time: the clock's time, and 1 us for every access before (two before the trace).
  EXPECT_EQ(card.trace(), (std::vector<TraceEntry>{{3000, true, kB, 0x7F},
                                                   {4250, true, kDataOut, 0x42},
                                                   {5250, false, kDataIn, 0x42},
                                                   {6250, false, 0x391, 0xFF}}));
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::sim
