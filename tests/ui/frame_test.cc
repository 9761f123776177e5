/*
 * Runs the banner, the status panel with its message area, and the address prompts on a scripted
 * test machine, then compares screen cells, colours, window bounds and state fields with fixed
 * expectations. The drawing calls take their input from the shared state and some write results
 * back into it, so a test sets the fields first and then calls. The message and address tests draw
 * the panel beforehand, because it leaves its own window active and later cursor positions count
 * from that window's corner. Cell checks use whole-screen coordinates: panel column 1, row 1 is
 * screen column 41, row 5.
 */
#include "ui/frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_checks.h"
#include "testing/test_machine.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using testing::ShowsAt;

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s.TypeName = "27128A";
    s.VppLabel = "12.5V";
    s.CheckSum = 0x1A2B;
    s.Speed = 1;
    s.BasePulse = 4;
  }

  // Must stay the first member: the three references below are bound to parts of it, and members
  // are initialised in declaration order.
  testing::TestMachine m;
  Context& c = m.context;
  GlobalState& s = m.state();
  Screen& screen = m.screen();
};

TEST_F(FrameTest, BannerShowsLabelsInLightGreenAndValuesInLightRed) {
  ShowBanner(c);
  const std::string version = " Version 2.42  Model: RZ-58  " + std::string(kReleaseMonthYear);
  EXPECT_TRUE(ShowsAt(screen, 1, 1, " KAVOR  Eprom Programmer ", 10, 1));
  EXPECT_TRUE(ShowsAt(screen, 1, 2, version, 10, 1));
  EXPECT_TRUE(ShowsAt(screen, 64, 1, "   Type : ", 10, 1));
  EXPECT_TRUE(ShowsAt(screen, 64, 2, "   VPP  : ", 10, 1));
  EXPECT_TRUE(ShowsAt(screen, 56, 3, "Buffer check sum: ", 10, 1));
  EXPECT_TRUE(ShowsAt(screen, 63, 4, "PGM speed: ", 10, 1));
  EXPECT_TRUE(ShowsAt(screen, 74, 1, "27128A", 12, 1));
  EXPECT_TRUE(ShowsAt(screen, 74, 2, "12.5V", 12, 1));
  EXPECT_TRUE(ShowsAt(screen, 74, 3, "1A2B ", 12, 1));
  EXPECT_TRUE(ShowsAt(screen, 74, 4, "Normal", 12, 1));
  // Nothing else on the four rows.
  EXPECT_EQ(screen.Text(26, 1, 38), std::string(38, ' '));
  // The check sum label starts at column 56, so columns 1 to 55 of row 3 stay blank. Its 18
  // characters end at column 73, which puts the value at 74 like the other three.
  EXPECT_EQ(screen.Text(1, 3, 55), std::string(55, ' '));
  EXPECT_EQ(screen.At(80, 1).ch, ' ');
  // Full-screen window, colours left at light green on blue.
  EXPECT_EQ(screen.WindowLeft(), 1);
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowRight(), 80);
  EXPECT_EQ(screen.WindowBottom(), 25);
  // The high digit is the background (1, blue) and the low digit the text colour (10, light
  // green), so the light red of the values must not remain in effect.
  EXPECT_EQ(screen.Attribute(), 0x1A);
}

TEST_F(FrameTest, CardTestBannerHasItsOwnTitleAndVersion) {
  // The program kind is given when the machine is built, so this test needs its own machine beside
  // the fixture's. The expected title differs from the main program's by one more blank after the
  // first word.
  testing::TestMachine card_test(Program::kCardTest);
  ShowBanner(card_test.context);
  const Screen& shown = card_test.screen();
  const std::string version =
      " Version 2.20  Model: RZ-58  " + std::string(kCardTestReleaseMonthYear);
  EXPECT_TRUE(ShowsAt(shown, 1, 1, " KAVOR   Eprom Programmer ", 10, 1));
  EXPECT_TRUE(ShowsAt(shown, 1, 2, version, 10, 1));
  EXPECT_TRUE(ShowsAt(shown, 63, 4, "PGM speed: ", 10, 1));
}

TEST_F(FrameTest, BannerClearsTheOldWindowAndThenTheWholeScreen) {
  screen.Write("left over");
  screen.SetWindow(41, 5, 79, 25);
  screen.SetBackground(1);
  screen.SetTextColor(14);
  // Counted from the window's corner: column 41 + 5 - 1 = 45 and row 5 + 10 - 1 = 14, the cell
  // whose background is checked below.
  screen.GotoXY(5, 10);
  screen.Write("panel text");
  ShowBanner(c);
  EXPECT_EQ(screen.Text(1, 10, 80), std::string(80, ' '));
  // The whole screen is cleared in the colours in effect: blue after the first banner.
  EXPECT_EQ(screen.At(45, 14).Background(), 1);
  EXPECT_EQ(screen.At(1, 25).Background(), 1);
  EXPECT_EQ(screen.RowText(5), std::string(80, ' '));
}

struct SpeedCase {
  int16_t speed;
  int16_t base_pulse;
  std::string text;
  int16_t speed_pulse;
};

// Speed 1 keeps the base pulse and speed 2 halves it in whole numbers, so 25 gives 12 and 1 gives
// 0. "Fast" carries two blanks to be as wide as "Normal".
TEST_F(FrameTest, BannerShowsTheSpeedAndDerivesSpeedPulse) {
  const std::vector<SpeedCase> cases{
      {1, 25, "Normal", 25}, {2, 25, "Fast  ", 12}, {2, 1, "Fast  ", 0},
      {1, 1, "Normal", 1},   {2, 8, "Fast  ", 4},
  };
  for (const auto& [speed, base_pulse, text, speed_pulse] : cases) {
    SCOPED_TRACE(std::to_string(speed) + " " + std::to_string(base_pulse));
    s.Speed = speed;
    s.BasePulse = base_pulse;
    // No case expects -1, so a banner that failed to store the pulse would be noticed.
    s.SpeedPulse = -1;
    ShowBanner(c);
    EXPECT_EQ(s.SpeedPulse, speed_pulse);
    EXPECT_TRUE(ShowsAt(screen, 74, 4, text, 12, 1));
  }
}

// The type name and VPP label appear as stored, trailing blanks included, while the check sum is
// formatted to five characters: 0 becomes the digit and four blanks.
TEST_F(FrameTest, BannerValuesKeepTheirOwnWidths) {
  s.TypeName = "2716  ";
  s.VppLabel = "25V";
  s.CheckSum = 0;
  ShowBanner(c);
  EXPECT_TRUE(ShowsAt(screen, 74, 1, "2716  ", 12, 1));
  EXPECT_TRUE(ShowsAt(screen, 74, 2, "25V", 12, 1));
  EXPECT_TRUE(ShowsAt(screen, 74, 3, "0    ", 12, 1));
}

// The panel rows as drawn, in code page 437, window row 1 to 20.
std::vector<std::string> ExpectedPanel() {
  const std::string h1(1, '\xC4');
  auto line = [&](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += h1;
    return text;
  };
  const std::string v = "\xB3";
  // Three columns of border, a 21-character label, a blank, a five-character value, six blanks and
  // three columns of border make 39, the panel's width. The value thus starts at screen column 41
  // + 25 = 66.
  auto value_row = [&](const std::string& label, const std::string& value) {
    return v + " " + v + label + " " + value + std::string(6, ' ') + v + " " + v;
  };
  std::vector<std::string> rows;
  // The eight T's stand for cells the panel skips, not for text it draws. They follow the corner
  // and five line characters, so they fall on screen columns 47 to 54, where the test puts its
  // marks.
  rows.push_back("\xDA" + line(5) + "TTTTTTTT" + line(24) + "\xBF");
  rows.push_back(v + " \xDA" + line(33) + "\xBF " + v);
  rows.push_back(value_row(" Eprom  starting ADR:", "100  "));
  rows.push_back(value_row(" Eprom    end    ADR:", "7FF  "));
  rows.push_back(value_row(" Buffer starting ADR:", "1FFFF"));
  rows.push_back(value_row(" Buffer  check   Sum:", "0    "));
  rows.push_back(v + " \xC0" + line(33) + "\xD9 " + v);
  for (int row = 8; row <= 19; ++row) rows.push_back(v + std::string(37, ' ') + v);
  rows.push_back("\xC0" + line(37) + "\xD9");
  return rows;
}

TEST_F(FrameTest, StatusPanelDrawsBoxesLabelsAndValuesAndStaysActive) {
  s.EpromStart = 0x100;
  s.EpromEnd = 0x7FF;
  s.BufferStart = 0x1FFFF;
  s.CheckSum = 0;
  // Marks in the title gap, beside the panel and on its last row, which it leaves alone.
  screen.GotoXY(47, 5);
  screen.Write("TTTTTTTT");
  for (int row = 5; row <= 24; ++row) {
    screen.GotoXY(40, row);
    screen.Put('L');
    screen.GotoXY(80, row);
    screen.Put('R');
  }
  screen.GotoXY(41, 25);
  screen.Write("bottom");

  ShowStatusPanel(c);
  const std::vector<std::string> rows = ExpectedPanel();
  for (int row = 1; row <= 20; ++row) {
    EXPECT_EQ(screen.Text(41, 4 + row, 39), rows[row - 1]) << "panel row " << row;
    EXPECT_EQ(screen.At(40, 4 + row).ch, 'L');
    EXPECT_EQ(screen.At(80, 4 + row).ch, 'R');
  }
  EXPECT_EQ(screen.Text(41, 25, 6), "bottom");
  // The window must still be the panel's after the call; the message rows and address fields are
  // positioned relative to it.
  EXPECT_EQ(screen.WindowLeft(), kPanelLeft);
  EXPECT_EQ(screen.WindowTop(), kPanelTop);
  EXPECT_EQ(screen.WindowRight(), kPanelRight);
  EXPECT_EQ(screen.WindowBottom(), kPanelBottom);
}

// The three state fields are the arguments and are used up: Counter runs from column 3 to 7 while
// LineLength falls from 4 to 0. A caller must set Counter and LineLength again before the next
// line.
TEST_F(FrameTest, DrawLineDrawsFromCounterOnLineRowAndLeavesCounterPastTheEnd) {
  s.Counter = 3;
  s.LineRow = 2;
  s.LineLength = 4;
  DrawLine(c);
  EXPECT_EQ(screen.Text(1, 2, 8), "  \xC4\xC4\xC4\xC4  ");
  EXPECT_EQ(s.Counter, 7);
  EXPECT_EQ(s.LineLength, 0);
  EXPECT_EQ(screen.WhereX(), 7);
  EXPECT_EQ(screen.WhereY(), 2);
}

TEST_F(FrameTest, PleaseWaitBlinksGreenOnRedAndLeavesYellowOnBlue) {
  ShowStatusPanel(c);
  // Colours that differ from both the message's and the final ones, which shows that the call sets
  // its own and does not restore the caller's.
  screen.SetTextColor(10);
  screen.SetBackground(0);
  ShowPleaseWait(c);
  const std::string text = " please wait..";
  EXPECT_EQ(screen.Text(42, 23, 14), text);
  for (int i = 0; i < 14; ++i) {
    const Cell& cell = screen.At(42 + i, 23);
    EXPECT_EQ(cell.TextColor(), 2);
    EXPECT_EQ(cell.Background(), 4);
    EXPECT_TRUE(cell.Blinks());
  }
  EXPECT_EQ(screen.Attribute(), 0x1E);
}

TEST_F(FrameTest, ClearMessageRowsBlanksColumns2To35OfRows9To19) {
  ShowStatusPanel(c);
  for (int row = 8; row <= 19; ++row) {
    screen.GotoXY(2, row);
    // From column 2, 37 letters fill the inside of the box up to its right border at column 39.
    // Clearing 34 columns then leaves three letters, in columns 36 to 38.
    screen.Write(std::string(37, 'X'));
  }
  ClearMessageRows(c);
  EXPECT_EQ(screen.Text(42, 12, 37), std::string(37, 'X'));  // panel row 8
  for (int row = 9; row <= 19; ++row) {
    EXPECT_EQ(screen.Text(42, 4 + row, 37), std::string(34, ' ') + "XXX") << "row " << row;
  }
  EXPECT_EQ(screen.At(41, 23).ch, 0xB3);
  EXPECT_EQ(screen.At(79, 23).ch, 0xB3);
}

// One scripted dialogue: the keys, with \r ending each entry, then the three values and the number
// of bells expected from it.
struct RangeCase {
  std::string name;
  int32_t top;
  std::string keys;
  int32_t start, end, buffer_start;
  int bells;
};

// Entries are asked in the order start, end, buffer start. An end below the start or above the top
// rings once, as does a buffer range running past 1FFFF: with 7FF as the last offset, 1F801 + 7FF
// = 20000 is refused and 1F800 + 7FF = 1FFFF fits. A start above the top or a buffer start of
// 20000 is asked again without a bell. Empty entries give 0, the top and 0.
TEST_F(FrameTest, AskAddressRangeAsksEachValueUntilItIsInRange) {
  const std::vector<RangeCase> cases{
      {"start above top asked again silently", 0x7FF, "800\r\r\r\r", 0, 0x7FF, 0, 0},
      {"typed values taken", 0x7FF, "100\r6ff\r1000\r", 0x100, 0x6FF, 0x1000, 0},
      {"start at top forces the end", 0x7FF, "7FF\r7FE\r800\r\r\r", 0x7FF, 0x7FF, 0, 2},
      {"end 0 means top", 0x7FF, "\r0\r\r", 0, 0x7FF, 0, 0},
      {"end above top rings", 0x7FF, "10\r800\r7ff\r\r", 0x10, 0x7FF, 0, 1},
      {"bad hex text rings twice", 0x7FF, "1g\r\r\r\r", 0, 0x7FF, 0, 2},
      {"buffer start 20000 asked again silently", 0x7FF, "\r\r20000\r100\r", 0, 0x7FF, 0x100, 0},
      {"one byte fits at 1FFFF", 0x7FF, "7FF\r\r1FFFF\r", 0x7FF, 0x7FF, 0x1FFFF, 0},
      {"range past 1FFFF rings", 0x7FF, "\r\r1F801\r1F800\r", 0, 0x7FF, 0x1F800, 1},
      {"full 27100 fits only at 0", 0x1FFFF, "\r\r1\r1FFFF\r\r", 0, 0x1FFFF, 0, 2},
      {"27100 upper half", 0x1FFFF, "10000\r\r10000\r", 0x10000, 0x1FFFF, 0x10000, 0},
  };
  for (const RangeCase& test : cases) {
    SCOPED_TRACE(test.name);
    testing::TestMachine machine;
    GlobalState& state = machine.state();
    state.EpromTop = test.top;
    // None of these three values is expected in any case, so an old value kept as the default for
    // an empty entry would show up.
    state.EpromStart = 0x12;
    state.EpromEnd = 0x34;
    state.BufferStart = 0x56;
    ShowStatusPanel(machine.context);
    machine.console.Type(test.keys);
    AskAddressRange(machine.context);
    // Keys left over would mean that an entry was accepted too early, even if the final values
    // happened to match.
    EXPECT_EQ(machine.console.KeysLeft(), 0u);
    EXPECT_EQ(state.EpromStart, test.start);
    EXPECT_EQ(state.EpromEnd, test.end);
    EXPECT_EQ(state.BufferStart, test.buffer_start);
    EXPECT_EQ(machine.screen().BellCount(), test.bells);
  }
}

TEST_F(FrameTest, AskAddressRangeLeavesTheTypedTextOrTheDefaultsInTheFields) {
  s.EpromTop = 0x7FF;
  s.CheckSum = 0xBEEF;
  ShowStatusPanel(c);
  // The start equals the top, so the end can only be 7FF as well; the two empty entries let the
  // call write its own text for the end and the buffer start.
  m.console.Type("7ff\r\r\r");
  AskAddressRange(c);
  EXPECT_EQ(screen.Text(66, 7, 8), "7ff     ");  // as typed
  EXPECT_EQ(screen.Text(66, 8, 8), "7FF     ");  // the top, written for an empty entry
  EXPECT_EQ(screen.Text(66, 9, 8), "0       ");  // the digit 0 for an empty entry
  EXPECT_EQ(screen.Text(66, 10, 5), "BEEF ");    // the check sum row is untouched
  EXPECT_EQ(screen.At(79, 7).ch, 0xB3);          // the box's right edges too
  EXPECT_EQ(screen.At(77, 9).ch, 0xB3);
}

TEST_F(FrameTest, AskAddressRangeShowsZeroForAnEmptyStartAfterARefusedOne) {
  s.EpromTop = 0x7FF;
  ShowStatusPanel(c);
  // The second Enter answers the repeated start prompt. The field must then show 0, with nothing
  // left of the refused 800.
  m.console.Type("800\r\r\r\r");
  AskAddressRange(c);
  EXPECT_EQ(screen.Text(66, 7, 8), "0       ");
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
