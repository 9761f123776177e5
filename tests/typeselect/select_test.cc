/*
 * Checks the two ways of choosing an EPROM type by the state, screen, bells and latch writes they
 * leave on a test machine. SelectEpromType draws the menu and takes its key from the console, so
 * keys must be queued before the call; with none left, ScriptEnd stops it where it waits and the
 * screen can be examined. ApplyEpromType takes its key from the state and must stay quiet. One
 * test holds the two against each other by their latch writes.
 */
#include "typeselect/select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/card.h"
#include "support/latch_writes.h"
#include "support/screen_checks.h"
#include "terminal/key_decoder.h"
#include "ui/frame.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using testing::ShowsAt;

using testing::kLatchA;
using testing::kLatchB;
using testing::kLatchC;
using testing::W;

class SelectTest : public ::testing::Test {
 protected:
  // InitCard writes to the ports itself, so the record is cleared after it and a test finds only
  // the writes of its own calls. The check sum is an arbitrary mark that choosing a type must
  // leave alone.
  void SetUp() override {
    InitCard(c);
    m.ports.Clear();
    s.CheckSum = 0x1234;
    s.Speed = 1;
    s.GangSize = 1;
  }

  // The latch writes since SetUp.
  const std::vector<PortAccess>& Writes() const { return m.ports.accesses(); }

  // Must stay the first member: the references below are bound into it.
  testing::TestMachine m;
  Context& c = m.context;
  GlobalState& s = m.state();
  Screen& screen = m.screen();
};

// Each line is 32 characters wide, blanks included, and row i of the list stands for type i + 1.
const std::vector<std::string> kMenuLines{
    "(1) = 2716           (VPP 25V  )", "(2) = 2716A,27C16    (VPP 12.5V)",
    "(3) = 2732          *(VPP 25V  )", "(4) = 2732A          (VPP 21V  )",
    "(5) = 2732S,27C32    (VPP 12.5V)", "(6) = 2764          *(VPP 21V  )",
    "(7) = 2764A,27C64    (VPP 12.5V)", "(8) = 27128         *(VPP 21V  )",
    "(9) = 27128A,27C128  (VPP 12.5V)", "(A) = 27256         *(VPP 21V  )",
    "(B) = 27256A,27C256  (VPP 12.5V)", "(C) = 27512         *(VPP 21V  )",
    "(D) = 27512A,27C512  (VPP 12.5V)", "(E) = 27100          (VPP 12.5V)",
    "(F) = 27101          (VPP 12.5V)",
};

TEST_F(SelectTest, TheScreenListsTheTypesUnderTheBannerAndRingsBeforeAnyKey) {
  EXPECT_THROW(SelectEpromType(c), ScriptEnd);
  EXPECT_TRUE(ShowsAt(screen, 1, 1, " KAVOR  Eprom Programmer ", 10, 1));
  EXPECT_TRUE(ShowsAt(screen, 1, 4, "===== Eprom type select =====", 10, 1));
  EXPECT_TRUE(ShowsAt(screen, 63, 4, "PGM speed: ", 10, 1));
  EXPECT_EQ(screen.RowText(5), std::string(80, ' '));
  // The 15 lines fill screen rows 6 to 20, right above the prompt on row 21. Columns 33 to 80
  // beside them must stay blank.
  for (int i = 0; i < 15; ++i) {
    const std::string& line = kMenuLines[i];
    EXPECT_TRUE(ShowsAt(screen, 1, 6 + i, line, 10, 1));
    EXPECT_EQ(screen.Text(33, 6 + i, 48), std::string(48, ' '));
  }
  EXPECT_TRUE(ShowsAt(screen, 1, 21, "Select Eprom Type = ", 10, 1));
  EXPECT_EQ(screen.Text(21, 21, 60), std::string(60, ' '));
  EXPECT_EQ(screen.BellCount(), 1);
  // The prompt takes columns 1 to 20, so the cursor waits in column 21.
  EXPECT_EQ(screen.WhereX(), 21);
  EXPECT_EQ(screen.WhereY(), 21);
  EXPECT_TRUE(Writes().empty());
}

TEST_F(SelectTest, KeysThatNameNoRowRingAndTheScreenWaits) {
  std::string wrong = "0Gg \x1B\r";
  // 3Ah to 40h are the codes between '9' and 'A', which a plain range check from '1' to 'F' would
  // let through.
  for (char ch = 0x3A; ch <= 0x40; ++ch) wrong += ch;
  m.console.Type(wrong);
  m.console.ExtendedKey(0x3B);  // F1: 0, then ';'
  EXPECT_THROW(SelectEpromType(c), ScriptEnd);
  // One bell on entry, 13 for the typed characters and two for F1, whose 0 and scan code are each
  // refused: 16 in all.
  EXPECT_EQ(screen.BellCount(), 1 + static_cast<int>(wrong.size()) + 2);
  EXPECT_EQ(s.TypeIndex, 0);
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(screen.Text(1, 21, 80), "Select Eprom Type = " + std::string(60, ' '));
  EXPECT_EQ(screen.WhereX(), 21);
  EXPECT_EQ(screen.WhereY(), 21);
}

TEST_F(SelectTest, KeyBSelectsRow11ResetsTheRangeAndConfiguresTheCard) {
  s.EpromStart = 0x100;
  s.EpromEnd = 0x200;
  s.BufferStart = 0x300;
  s.Speed = 2;
  s.GangSize = 3;
  // The x is refused with a bell; the lower-case b counts as B, row 11.
  m.console.Type("xb");
  SelectEpromType(c);
  EXPECT_EQ(s.TypeIndex, 11);
  EXPECT_EQ(s.TypeName, "27256A");
  EXPECT_EQ(s.VppLabel, "12.5V");
  EXPECT_EQ(s.EpromTop, 0x7FFF);
  EXPECT_EQ(s.BasePulse, 2);
  EXPECT_EQ(s.EpromStart, 0);
  EXPECT_EQ(s.EpromEnd, 0x7FFF);
  EXPECT_EQ(s.BufferStart, 0);
  EXPECT_EQ(s.CheckSum, 0x1234);
  EXPECT_EQ(s.Speed, 2);
  EXPECT_EQ(s.GangSize, 3);
  // One on entry, one for the x; the accepted key is silent.
  EXPECT_EQ(screen.BellCount(), 2);
  // Idle values, then the type's layout and voltage level.
  EXPECT_EQ(Writes(), (std::vector<PortAccess>{W(kLatchA, 0x0F), W(kLatchB, 0xFF), W(kLatchC, 0xFF),
                                               W(kLatchB, 0xC5), W(kLatchA, 0x0F)}));
  // The key is not echoed.
  EXPECT_EQ(screen.Text(21, 21, 60), std::string(60, ' '));
}

// F7 to F10 arrive as 0 and the scan codes 41h to 44h, the codes of A to D: the 0 rings, and
// the scan code picks the type, as on the PC. The keys are an xterm's bytes, decoded as the
// terminal console decodes them.
TEST_F(SelectTest, F7ToF10PickTheTypesAToD) {
  const std::vector<std::pair<std::string, int16_t>> cases{
      {"\x1b[18~", 10}, {"\x1b[19~", 11}, {"\x1b[20~", 12}, {"\x1b[21~", 13}};
  for (const auto& [bytes, index] : cases) {
    SCOPED_TRACE(index);
    // The same screen serves all four rounds and its bell count keeps growing, so each round is
    // judged by the difference.
    const int bells = screen.BellCount();
    for (uint8_t key : DecodeKeys(bytes, InputCharset::Utf8())) m.console.Key(key);
    SelectEpromType(c);
    EXPECT_EQ(s.TypeIndex, index);
    EXPECT_EQ(screen.BellCount() - bells, 2) << "on entry, and for the 0";
    // Nothing may be left over, or the next round would start with this round's key.
    EXPECT_EQ(m.console.KeysLeft(), 0u);
  }
}

TEST_F(SelectTest, Choosing27100GivesTheWholeBufferAsRange) {
  // Row 14 ends at 1FFFFh, the five-digit end address that fills the whole panel field.
  m.console.Type("E");
  SelectEpromType(c);
  ShowStatusPanel(c);
  EXPECT_EQ(screen.Text(66, 7, 5), "0    ");
  EXPECT_EQ(screen.Text(66, 8, 5), "1FFFF");
  EXPECT_EQ(screen.Text(66, 9, 5), "0    ");
}

std::string ScreenText(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= Screen::kRows; ++row) text += screen.RowText(row);
  return text;
}

// Names are padded to six characters. Rows 1 and 2 share the name "2716  ", so only the index and
// the voltage label tell them apart.
struct TypeCase {
  uint8_t key;
  int16_t index;
  std::string name, vpp_label;
  int32_t top;
  int16_t base_pulse;
};

TEST_F(SelectTest, ApplyEpromTypeTakesTheRowOfTheKeyQuietly) {
  const std::vector<TypeCase> cases{
      {'1', 1, "2716  ", "25V", 0x7FF, 25},     {'2', 2, "2716  ", "12.5V", 0x7FF, 25},
      {'3', 3, "2732  ", "25V", 0xFFF, 10},     {'4', 4, "2732A ", "21V", 0xFFF, 10},
      {'5', 5, "2732S ", "12.5V", 0xFFF, 10},   {'6', 6, "2764  ", "21V", 0x1FFF, 8},
      {'7', 7, "2764A ", "12.5V", 0x1FFF, 8},   {'8', 8, "27128 ", "21V", 0x3FFF, 4},
      {'9', 9, "27128A", "12.5V", 0x3FFF, 4},   {'A', 10, "27256 ", "21V", 0x7FFF, 2},
      {'B', 11, "27256A", "12.5V", 0x7FFF, 2},  {'C', 12, "27512 ", "21V", 0xFFFF, 2},
      {'D', 13, "27512A", "12.5V", 0xFFFF, 2},  {'E', 14, "27100 ", "12.5V", 0x1FFFF, 1},
      {'F', 15, "27101 ", "12.5V", 0x1FFFF, 1},
  };
  // Taken before the first call, to show at the end that no round changed a character.
  const std::string before = ScreenText(screen);
  for (const TypeCase& type : cases) {
    SCOPED_TRACE(type.key);
    // Values other than those expected afterwards, so that a range left unreset shows.
    s.EpromStart = 5;
    s.EpromEnd = 6;
    s.BufferStart = 7;
    m.ports.Clear();
    s.Key = type.key;
    ApplyEpromType(c);
    EXPECT_EQ(s.TypeIndex, type.index);
    EXPECT_EQ(s.TypeName, type.name);
    EXPECT_EQ(s.VppLabel, type.vpp_label);
    EXPECT_EQ(s.EpromTop, type.top);
    EXPECT_EQ(s.BasePulse, type.base_pulse);
    EXPECT_EQ(s.EpromStart, 0);
    EXPECT_EQ(s.EpromEnd, type.top);
    EXPECT_EQ(s.BufferStart, 0);
    // Three idle writes come first, then the layout on latch B and the voltage on latch A, at
    // places 3 and 4. A wrong count ends the test before those places are read.
    ASSERT_EQ(Writes().size(), 5u);
    EXPECT_EQ(Writes()[3].port, kLatchB);
    EXPECT_EQ(Writes()[4].port, kLatchA);
  }
  EXPECT_EQ(ScreenText(screen), before);
  EXPECT_EQ(screen.BellCount(), 0);
  EXPECT_EQ(m.console.KeysLeft(), 0u);
}

TEST_F(SelectTest, ApplyEpromTypeConfiguresTheCardAsTheTypeScreenDoes) {
  for (uint8_t key : {'6', 'C', 'F'}) {
    m.ports.Clear();
    s.Key = key;
    ApplyEpromType(c);

    // A fresh machine for each key, while the fixture's still holds the type of the round before:
    // equal writes also show that the earlier type has no influence on them.
    testing::TestMachine chosen;
    InitCard(chosen.context);
    chosen.ports.Clear();
    chosen.console.Key(key);
    SelectEpromType(chosen.context);
    EXPECT_EQ(Writes(), chosen.ports.accesses()) << key;
    EXPECT_EQ(s.TypeIndex, chosen.state().TypeIndex) << key;
  }
}

TEST_F(SelectTest, ApplyEpromTypeIgnoresAKeyThatNamesNoRow) {
  // A valid type is set first, so that there is something a refused key could spoil.
  s.Key = '6';
  ApplyEpromType(c);
  // '0' and ':' lie on either side of the digits, 'G' just after 'F'. Lower-case b is refused
  // here, though the type screen accepts it.
  for (uint8_t key : {'0', 'G', 'b', ':', '\x1B'}) {
    m.ports.Clear();
    // Differs from the 1FFFh that type 6 set, so a range reset by a refused key would be noticed.
    s.EpromEnd = 0x100;
    s.Key = key;
    ApplyEpromType(c);
    EXPECT_EQ(s.TypeIndex, 6) << key;
    EXPECT_EQ(s.TypeName, "2764  ");
    EXPECT_EQ(s.EpromEnd, 0x100);
    EXPECT_TRUE(Writes().empty());
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
