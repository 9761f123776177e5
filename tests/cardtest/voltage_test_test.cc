// Test 5: the warning, the data port loop-back and the seven measuring states, on the
// simulated card with the socket empty.
#include "cardtest/voltage_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_test_machine.h"
#include "support/card_ports.h"
#include "support/latch_writes.h"
#include "support/screen_checks.h"
#include "typeselect/select.h"

namespace kavor::testing {
namespace {
namespace KAVOR_UNITY_ID {

using namespace card_ports;

// The card brought up with the 2764 applied, as the menu leaves it.
struct VoltageTestMachine : CardTestMachine {
  // ApplyEpromType takes the type from the state, where key 6 stands for the 2764, so the key is
  // set before the call. The tests then call the voltage test directly, without going through the
  // menu.
  VoltageTestMachine() {
    context.program = Program::kCardTest;
    InitCard(context);
    state().Speed = kNormalSpeed;
    state().Key = '6';
    ApplyEpromType(context);
  }

  // Runs the test on `keys`; true when it returned, false when it waits for one more key.
  bool Test(std::string_view keys) {
    console.Type(keys);
    try {
      TestVoltages(context);
      return true;
    } catch (const ScriptEnd&) {
      // The script ran out at a key wait. Nothing is undone on the way out, so the latches and the
      // screen still show the step that was waiting.
      return false;
    }
  }
};

// The test's window starts at screen column 21, row 5.
constexpr int kColumn = 21;
// Window row 1 is screen row 5, so row 15 of the window is screen row 19.
constexpr int Row(int window_row) {
  return window_row + 4;
}

const std::vector<ScreenRow> kWarning{
    {Row(2), {{kColumn, "--------- Test   VPP  ----------", 10}}},
    {Row(3), {{kColumn, "warning! take out any Eprom at the Textool ? (Y/N) ", 10}}},
};

TEST(VoltageTest, TheWarningWaitsForYAloneWithTwoBells) {
  VoltageTestMachine m;
  // None of these six keys is accepted or rings a bell; the count below stays at the two bells of
  // the warning.
  EXPECT_FALSE(m.Test("nN\x1b x\r"));
  ExpectScreen(m.screen(), CardTestBanner("2764  ", "21V", "0    ") + kWarning, 1);
  EXPECT_EQ(m.Bells(), 2);
  EXPECT_EQ(m.screen().CursorColumn(), kColumn + 51);
  EXPECT_EQ(m.screen().CursorRow(), Row(3));
  EXPECT_TRUE(m.ports.WritesTo(kDataOut).empty()) << "no key but Y starts the test";

  VoltageTestMachine lower;
  EXPECT_FALSE(lower.Test("y"));
  EXPECT_EQ(lower.ports.WritesTo(kDataOut), (std::vector<uint8_t>{0x55, 0xAA}));
}

TEST(VoltageTest, EveryStepAndTheEndStandOnTheirRowsWithTheLoopBackBelow) {
  VoltageTestMachine m;
  // Y brings up the first step and each Enter the next text, so seven Enters reach the end text
  // and leave the test waiting for the last one, with the screen intact.
  EXPECT_FALSE(m.Test("Y" + Enters(7)));
  const std::vector<ScreenRow> steps{
      {Row(4), {{kColumn, " Test VP1 (Pin 1 )  = 21V... type <Enter> TO next", 10}}},
      {Row(5), {{kColumn, " Test VP3 (pin 3 )  = 12.5V. type <Enter> to next", 10}}},
      {Row(6), {{kColumn, " Test VP2 (pin 25)  = 25V... type <Enter> to next", 10}}},
      {Row(7), {{kColumn, " Test VP4 (pin 24)  = 25V... type <Enter> to next", 10}}},
      {Row(8), {{kColumn, " Test Vcc (pin30,32)= 6V.... type <Enter> to next", 10}}},
      {Row(9), {{kColumn, " Test Vcc (pin 28)  = 5V.... type <Enter> to next", 10}}},
      {Row(10), {{kColumn, " Test A13=L(pin 28) = 0V.... type <Enter> to next", 10}}},
      {Row(11), {{kColumn, " Test end..                  type <Enter to Exit", 10}}},
      {Row(15), {{kColumn, " w_portA $392=$55  OK!  ", 10}}},
      {Row(16), {{kColumn, " w_portA $392=$AA  OK!  ", 10}}},
  };
  // The banner stays as the test drew it first, before its types were applied.
  ExpectScreen(m.screen(), CardTestBanner("2764  ", "21V", "0    ") + kWarning + steps, 1);
  EXPECT_EQ(m.Bells(), 2);
}

TEST(VoltageTest, EachMeasuringStepLeavesItsLatchValues) {
  // Steps 1 to 3 show a type's resting value of latch A after VppOn, which sets bit 4 and clears
  // bit 2: the 2764 turns 0x2F into 0x3B, the 27256A 0x0F into 0x1B and the 2716 0xCF into 0xDB.
  // Steps 6 and 7 show the resting values of the 2716 and the 27256A without that change.
  const struct {
    int step;
    uint8_t a, b;
  } steps[] = {
      {1, 0x3B, 0xC3}, {2, 0x1B, 0xC5}, {3, 0xDB, 0xC1}, {4, 0xD3, 0xC2},
      {5, 0xC7, 0xC2}, {6, 0xCF, 0xC1}, {7, 0x0F, 0xC5}, {8, 0x0F, 0xC5},  // 8: the end text
  };
  for (const auto& step : steps) {
    VoltageTestMachine m;
    EXPECT_FALSE(m.Test("Y" + Enters(step.step - 1))) << "step " << step.step;
    EXPECT_EQ(m.card.latch_a(), step.a) << "step " << step.step;
    EXPECT_EQ(m.card.latch_b(), step.b) << "step " << step.step;
    EXPECT_EQ(m.card.latch_c(), 0xFF) << "step " << step.step;
    EXPECT_TRUE(m.card.faults().empty()) << "step " << step.step;
  }
}

// Step 4 measures VP4 on pin 24 with the 2732 applied: every write in its order, the program
// line low before the voltage goes on.
TEST(VoltageTest, Step4PullsTheProgramLineLowBeforeTheVoltageGoesOn) {
  // Both machines run the same keys except for one more Enter, so the log of the first is the
  // opening part of the second's. Cutting it off leaves just the writes of step 4.
  VoltageTestMachine at3, at4;
  ASSERT_FALSE(at3.Test("Y" + Enters(2)));
  ASSERT_FALSE(at4.Test("Y" + Enters(3)));
  std::vector<PortAccess> step4 = at4.ports.accesses();
  step4.erase(step4.begin(), step4.begin() + static_cast<long>(at3.ports.accesses().size()));
  // ProgramLineLow clears bit 3, 0xCF to 0xC7; VppOn then sets bit 4 and clears bit 2, giving
  // 0xD3.
  const std::vector<PortAccess> expected{
      W(kLatchA, 0x0F), W(kLatchB, 0xFF), W(kLatchC, 0xFF),  // the 2732 applied: idle,
      W(kLatchB, 0xC2), W(kLatchA, 0xCF),                    // its layout, 25 V and 6 V
      W(kLatchA, 0xC7),                                      // ProgramLineLow
      W(kLatchA, 0xD3),                                      // VppOn
  };
  EXPECT_EQ(step4, expected);
}

TEST(VoltageTest, TheVoltageGoesOffAfterStep4BeforeThe6VSupplyComesOn) {
  VoltageTestMachine at4, at5;
  ASSERT_FALSE(at4.Test("Y" + Enters(3)));
  ASSERT_FALSE(at5.Test("Y" + Enters(4)));
  // Step 4 ended with 0xD3. Turning the voltage off clears bit 4 and restores bit 2, giving 0xC7;
  // bit 7 is the 6 V supply, so the latch goes to 0x47 and returns to 0xC7.
  std::vector<uint8_t> step5 = at5.ports.WritesTo(kLatchA);
  step5.erase(step5.begin(), step5.begin() + static_cast<long>(at4.ports.WritesTo(kLatchA).size()));
  // VppOff (voltage off, then the 6 V supply off), then Vcc6On; latch B is not written.
  EXPECT_EQ(step5, (std::vector<uint8_t>{0xC7, 0x47, 0xC7}));
  // Equal counts are enough, since the writes up to step 4 are the same on both machines; the 2732
  // layout stays for step 5.
  EXPECT_EQ(at5.ports.WritesTo(kLatchB).size(), at4.ports.WritesTo(kLatchB).size());
}

// Each measurement holds the voltage on for as long as the technician takes: the keeper is
// told while the test waits for Enter, and only then, with no card access in between.
TEST(VoltageTest, TheKeeperIsToldOfEachWaitForTheTechnicianAndOfItsEnd) {
  VoltageTestMachine whole;
  ASSERT_TRUE(whole.Test("Y" + Enters(8)));
  const std::vector<RecordingPorts::OperatorWait>& waits = whole.ports.operator_waits();
  ASSERT_EQ(waits.size(), 14u);
  for (int step = 1; step <= 7; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    VoltageTestMachine at;
    ASSERT_FALSE(at.Test("Y" + Enters(step - 1)));
    const size_t set_up = at.ports.accesses().size();
    const auto k = static_cast<size_t>(2 * (step - 1));
    EXPECT_EQ(waits[k], (RecordingPorts::OperatorWait{true, set_up}));
    EXPECT_EQ(waits[k + 1], (RecordingPorts::OperatorWait{false, set_up}));
  }
  // A wait that ends otherwise than by Enter (here the keys run out) is told as ended too.
  VoltageTestMachine cut;
  ASSERT_FALSE(cut.Test("Y"));
  ASSERT_FALSE(cut.ports.operator_waits().empty());
  EXPECT_FALSE(cut.ports.operator_waits().back().waiting);
}

TEST(VoltageTest, TheWholeTestEndsOn27256AWithTheVoltageOff) {
  VoltageTestMachine m;
  ASSERT_TRUE(m.Test("Y" + Enters(8)));
  EXPECT_EQ(m.state().TypeIndex, 11);
  EXPECT_EQ(std::string(m.state().TypeName), "27256A");
  EXPECT_EQ(std::string(m.state().VppLabel), "12.5V");
  EXPECT_EQ(m.state().EpromEnd, 0x7FFF);
  EXPECT_EQ(m.card.latch_a(), 0x0F);
  EXPECT_EQ(m.card.latch_b(), 0xC5);
  EXPECT_EQ(m.card.latch_c(), 0xFF);
  EXPECT_TRUE(m.card.faults().empty());
}

TEST(VoltageTest, TheLoopBackShowsErrorWithOneBellForEachFailingPattern) {
  struct Stuck {
    int bit;
    bool high;
  };
  // 0x55 has bits 0, 2, 4 and 6 high and 0xAA the others, so one stuck line spoils one pattern.
  // Bit 0 stuck high leaves 0x55 whole but turns 0xAA into 0xAB. With bit 1 high and bit 3 low
  // both fail: 0x55 reads 0x57 and 0xAA reads 0xA2.
  const struct {
    std::vector<Stuck> stuck;
    const char* line55;
    const char* lineAA;
    int bells;
  } cases[] = {
      {{}, " w_portA $392=$55  OK!  ", " w_portA $392=$AA  OK!  ", 0},
      {{{0, true}}, " w_portA $392=$55  OK!  ", " w_portA $392=$AA  Error", 1},
      {{{0, false}}, " w_portA $392=$55  Error", " w_portA $392=$AA  OK!  ", 1},
      {{{7, true}}, " w_portA $392=$55  Error", " w_portA $392=$AA  OK!  ", 1},
      {{{7, false}}, " w_portA $392=$55  OK!  ", " w_portA $392=$AA  Error", 1},
      {{{1, true}, {3, false}}, " w_portA $392=$55  Error", " w_portA $392=$AA  Error", 2},
  };
  for (const auto& test : cases) {
    VoltageTestMachine m;
    for (const Stuck& line : test.stuck) m.card.StickDataLine(line.bit, line.high);
    EXPECT_FALSE(m.Test("Y"));
    EXPECT_TRUE(ShowsAt(m.screen(), kColumn, Row(15), test.line55, 10, 1)) << test.line55;
    EXPECT_TRUE(ShowsAt(m.screen(), kColumn, Row(16), test.lineAA, 10, 1)) << test.lineAA;
    EXPECT_EQ(m.Bells(), 2 + test.bells) << test.line55 << " / " << test.lineAA;
    EXPECT_TRUE(ShowsAt(m.screen(), kColumn, Row(4), " Test VP1", 10, 1)) << "the test goes on";
  }
}

TEST(VoltageTest, EachPatternIsReadBack200msAfterItIsDrivenOntoTheLines) {
  VoltageTestMachine m;
  // Bring-up has already written to the ports, so the log is emptied to make the loop-back its
  // first six entries.
  m.ports.Clear();
  ASSERT_FALSE(m.Test("Y"));
  const std::vector<PortAccess>& accesses = m.ports.accesses();
  const std::vector<int64_t>& times = m.ports.times();
  // Data drive on, then each pattern written and read, then data drive off.
  const std::vector<PortAccess> loop_back{W(kLatchB, 0x43),       W(kDataOut, 0x55),
                                          {false, kDataIn, 0x55}, W(kDataOut, 0xAA),
                                          {false, kDataIn, 0xAA}, W(kLatchB, 0xC3)};
  ASSERT_GE(accesses.size(), loop_back.size());
  EXPECT_EQ(std::vector<PortAccess>(accesses.begin(), accesses.begin() + 6), loop_back);
  // Times are in nanoseconds and share the index of their access: entry 1 writes 0x55 and entry 2
  // reads it back.
  EXPECT_EQ(times[2] - times[1], 200'000'000);
  EXPECT_EQ(times[4] - times[3], 200'000'000);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::testing
