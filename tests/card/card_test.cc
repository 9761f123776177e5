/*
 * Checks the card operations by what they leave behind: the recorded port accesses, the time on
 * the clock, and the fields ControlA, ControlB and ControlC that shadow the three control latches.
 * An operation takes its latch value from the shadow, changes some bits, writes the result to the
 * port and keeps it in the shadow. The tests therefore set the shadows and clear the record before
 * an operation whose exact writes matter. Start-up is tested on a machine of its own, since the
 * fixture's card has already been brought up.
 */
#include "card/card.h"

#include <gtest/gtest.h>

#include <vector>

#include "card/type_config.h"
#include "support/card_ports.h"
#include "support/latch_writes.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using namespace card_ports;

using Writes = testing::PortWrites;
using testing::W;

class CardTest : public testing::BroughtUpCard {
 protected:
  // Changes the fields alone and writes no port, so the record afterwards holds just the writes of
  // the operation under test.
  void SetShadows(uint8_t a, uint8_t b, uint8_t cc) {
    c.state.ControlA = a;
    c.state.ControlB = b;
    c.state.ControlC = cc;
  }
};

// The lines that show the port base are the program's (its start-up): the card only calls
// what shows them, once PortBase is set and before the wait.
void ExpectPortBaseSet(Context& c) {
  EXPECT_EQ(c.state.HexLine.str(), "390");
  EXPECT_EQ(c.state.PortBase, 0x390);
  EXPECT_TRUE(c.state.Valid);
  // A clock still at zero proves that the call comes before the one-second wait.
  EXPECT_EQ(c.clock.NowNs(), 0);
  // Leaves a mark on the screen by which the test can tell that InitCard made the call at all.
  c.screen().Write("shown");
}

TEST_F(CardTest, InitCardParsesItsBaseShowsItWaitsOneSecondThenIdlesTheLatches) {
  testing::TestMachine fresh;
  InitCard(fresh.context, ExpectPortBaseSet);
  EXPECT_EQ(fresh.screen().Text(1, 1, 5), "shown");
  EXPECT_EQ(fresh.state().PortBase, 0x390);
  EXPECT_EQ(fresh.state().DataInPort, 0x390);
  EXPECT_EQ(fresh.state().DataOutPort, 0x392);
  EXPECT_EQ(fresh.state().ControlPortC, 0x398);
  EXPECT_EQ(fresh.ports.accesses(), (Writes{W(kA, 0x0F), W(kB, 0xFF), W(kC, 0xFF)}));
  ASSERT_FALSE(fresh.ports.times().empty());
  // The first latch write comes only after the full second; the three idle writes follow in the
  // order A, B, C.
  EXPECT_EQ(fresh.ports.times().front(), 1'000'000'000);
  EXPECT_EQ(fresh.screen().BellCount(), 0);
}

TEST_F(CardTest, PresenceTestRefusesOnly6Fh) {
  // The answer is compared as a whole byte: 0Fh and FFh each share bits with 6Fh and still count
  // as a card.
  for (const auto& [answer, present] :
       std::vector<std::pair<uint8_t, bool>>{{0x6F, false}, {0x0F, true}, {0xFF, true}}) {
    m.ports.Answer(kA, answer);
    EXPECT_EQ(CardAnswers(c), present) << int(answer);
  }
}

TEST_F(CardTest, SelectSocketPullsExactlyOneLineLow) {
  const std::vector<std::pair<int16_t, uint8_t>> cases{{0, 0xFE}, {1, 0xFD}, {2, 0xFB},
                                                       {3, 0xF7}, {4, 0xEF}, {7, 0x7F}};
  for (const auto& [index, latch] : cases) {
    m.ports.Clear();
    c.state.Socket = index;
    SelectSocket(c);
    EXPECT_EQ(m.ports.accesses(), (Writes{W(kC, latch)})) << index;
    // SelectSocket reads an index and leaves a mask: index 2 becomes 04h and latch C its
    // complement FBh. Socket must be given an index again before the next call, or the mask would
    // be taken for one.
    EXPECT_EQ(c.state.Socket, static_cast<uint8_t>(~latch)) << "the mask replaces the index";
    EXPECT_EQ(c.state.ControlC, latch);
  }
}

// Each operation's writes, in order, from given shadows.
struct OperationCase {
  const char* name;
  void (*operation)(Context&);
  uint8_t a, b, cc;
  Writes writes;
};

TEST_F(CardTest, OperationsWriteTheirLatchesInOrderThroughTheShadows) {
  // The starting shadows are chosen so that the bits to change stand the other way and the rest
  // must survive. BeginRead clears 40h in latch B, C3h to 83h, then 01h and 02h in latch A, 2Fh to
  // 2Eh to 2Ch.
  const std::vector<OperationCase> cases{
      {"ResetAddress after release", ResetAddress, 0x0F, 0xFF, 0xFF, {W(kA, 0x0E), W(kA, 0x0C)}},
      {"BeginRead", BeginRead, 0x2F, 0xC3, 0xFF, {W(kB, 0x83), W(kA, 0x2E), W(kA, 0x2C)}},
      {"NextAddress", NextAddress, 0x2C, 0x83, 0xFE, {W(kA, 0x2D), W(kA, 0x2C)}},
      {"ReleaseCard", ReleaseCard, 0x2C, 0x83, 0xFE, {W(kB, 0xC3), W(kA, 0x2F), W(kC, 0xFF)}},
      {"DataDriveOn", DataDriveOn, 0x2F, 0xC3, 0xFF, {W(kB, 0x43)}},
      {"DataDriveOff", DataDriveOff, 0x2F, 0x43, 0xFF, {W(kB, 0xC3)}},
      {"OutputsOn", OutputsOn, 0x2F, 0xC3, 0xFF, {W(kB, 0x83)}},
      {"OutputsOff", OutputsOff, 0x2F, 0x83, 0xFF, {W(kB, 0xC3)}},
      {"ChipEnablesHigh", ChipEnablesHigh, 0x2F, 0xC3, 0x00, {W(kC, 0xFF)}},
      {"ChipEnablesLow", ChipEnablesLow, 0x2F, 0xC3, 0xFF, {W(kC, 0x00)}},
      {"ChipEnableFirst", ChipEnableFirst, 0x2F, 0xC3, 0x00, {W(kC, 0xFE)}},
      {"Vcc6On", Vcc6On, 0x2F, 0xC3, 0xFF, {W(kA, 0xAF)}},
      {"Vcc6Off", Vcc6Off, 0xAF, 0xC3, 0xFF, {W(kA, 0x2F)}},
      {"ProgramLineLow", ProgramLineLow, 0x2F, 0xC3, 0xFF, {W(kA, 0x27)}},
      {"ProgramLineHigh", ProgramLineHigh, 0x27, 0xC3, 0xFF, {W(kA, 0x2F)}},
      {"VppSwitchOn", VppSwitchOn, 0x2B, 0xC3, 0xFF, {W(kA, 0x3B)}},
      {"VppSwitchOff", VppSwitchOff, 0x3B, 0xC3, 0xFF, {W(kA, 0x2B)}},
      {"VppOn", VppOn, 0xAC, 0xC2, 0xFF, {W(kA, 0xB8)}},
      {"VppOff", VppOff, 0xB8, 0xC2, 0xFF, {W(kA, 0xAC), W(kA, 0x2C)}},
      {"ShortPause", ShortPause, 0x2F, 0xC3, 0xFF, {}},
  };
  for (const OperationCase& test : cases) {
    SetShadows(test.a, test.b, test.cc);
    m.ports.Clear();
    test.operation(c);
    EXPECT_EQ(m.ports.accesses(), test.writes) << test.name;
    // The expected shadows start as the given ones, and each expected write replaces the value of
    // its own latch, so the last write wins and untouched latches keep theirs. After VppOff that
    // is 2Ch for A, with C2h and FFh unchanged.
    const PortAccess last_a{true, kA, test.a}, last_b{true, kB, test.b}, last_c{true, kC, test.cc};
    Writes last{last_a, last_b, last_c};
    for (const PortAccess& w : test.writes) {
      for (PortAccess& l : last) {
        if (l.port == w.port) l.value = w.value;
      }
    }
    EXPECT_EQ(c.state.ControlA, last[0].value) << test.name;
    EXPECT_EQ(c.state.ControlB, last[1].value) << test.name;
    EXPECT_EQ(c.state.ControlC, last[2].value) << test.name;
  }
}

TEST_F(CardTest, CountingWaitsAndVoltageWaitsRunOnTheClock) {
  const struct {
    const char* name;
    void (*operation)(Context&);
    int64_t ns;
  } cases[] = {
      {"NextAddress", NextAddress, 39 * kCountStepNs},
      {"ShortPause", ShortPause, 9 * kCountStepNs},
      {"VppOn", VppOn, 10'000'000},
      {"VppOff", VppOff, 10'000'000},
      {"ResetAddress", ResetAddress, 0},
  };
  for (const auto& test : cases) {
    // Only the difference is compared, because the clock runs on from case to case.
    const int64_t before = m.clock.NowNs();
    test.operation(c);
    EXPECT_EQ(m.clock.NowNs() - before, test.ns) << test.name;
  }
}

TEST_F(CardTest, VppOffWaitsBeforeTheSixVoltSupplyGoesOff) {
  SetShadows(0xB8, 0xC2, 0xFF);
  const int64_t start = m.clock.NowNs();
  VppOff(c);
  ASSERT_EQ(m.ports.times().size(), 2u);
  // The first write, ACh, takes the programming voltage off at once. The second, 2Ch, clears the
  // 80h bit of the six-volt supply only after 10 ms, so the order and the gap are both held.
  EXPECT_EQ(m.ports.times()[0], start);
  EXPECT_EQ(m.ports.times()[1], start + 10'000'000);
}

TEST_F(CardTest, DataPortsAreTheBaseAndBasePlusTwo) {
  m.ports.Answer(0x390, 0x5A);
  EXPECT_EQ(ReadData(c), 0x5A);
  WriteData(c, 0xA5);
  // Only the last access is looked at, since the read before it used the same ports.
  EXPECT_EQ(m.ports.accesses().back(), W(0x392, 0xA5));
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
