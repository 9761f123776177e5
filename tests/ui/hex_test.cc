/*
 * Checks hexadecimal output, entry of lines and single keys, and clearing the lower screen, on a
 * scripted test machine. Formatting returns text, while parsing and key checks also report through
 * shared state fields such as Valid, Counter and Key. Reading a number repeats the prompt until
 * the line parses, so its tests cover the parser's bells and cursor movement too. Tests preset the
 * state and cursor first, since the functions work from wherever these stand.
 */
#include "ui/hex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_machine.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

class HexTest : public ::testing::Test {
 protected:
  testing::TestMachine m;
  Context& c = m.context;
  Screen& screen = m.screen();
};

struct FormatCase {
  int32_t value;
  std::string text;
};

// Above 0x20000 these cases keep the low 17 bits: 0x20001 gives 1 and 0x3FFFF gives 1FFFF. 0x20000
// itself is shown in full, and 0x40000, whose low 17 bits are zero, gives five blanks although
// plain 0 gives a digit.
TEST(FormatHexTest, SignificantDigitsLeftAlignedInFiveCharacters) {
  const std::vector<FormatCase> cases{
      {0, "0    "},       {0x1A, "1A   "},    {0x7FF, "7FF  "},   {0xABCD, "ABCD "},
      {0xFFFF, "FFFF "},  {0x10000, "10000"}, {0x1FFFF, "1FFFF"}, {0x20000, "20000"},
      {0x20001, "1    "}, {0x40000, "     "}, {0x3FFFF, "1FFFF"}, {0x1000, "1000 "},
      {0x100, "100  "},   {-1, "1FFFF"},  // wraps like any value outside the buffer
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(FormatHex(value), text) << std::hex << value;
  }
}

// The zeros go in front of the five-character form without trimming its blanks, so the width
// varies: 0x1A is "00" plus "1A   ", seven characters, 0 takes eight and 0x10000 five.
TEST_F(HexTest, WriteHex4PadsWithZerosToFourDigitsAndKeepsTheTrailingBlanks) {
  const std::vector<FormatCase> cases{
      {0, "0000    "},   {0x1A, "001A   "},  {0xFFF, "0FFF  "},
      {0xFFFF, "FFFF "}, {0x1FFFF, "1FFFF"}, {0x10000, "10000"},
  };
  for (const auto& [value, text] : cases) {
    screen.GotoXY(3, 2);
    // The cases share one row and their widths differ; without this, blanks or digits of an
    // earlier case could hide or cause a mismatch.
    screen.ClearToEndOfLine();
    WriteHex4(c, value);
    EXPECT_EQ(screen.Text(3, 2, 10), text + std::string(10 - text.size(), ' ')) << value;
    EXPECT_EQ(screen.WhereX(), 3 + static_cast<int>(text.size())) << value;
  }
}

struct ParseCase {
  std::string line;
  bool valid;
  int32_t value;  // 0 when invalid
};

// The limit counts characters, not the value: 00012 is accepted, but 000001 is refused although it
// is only 1. The characters : @ G ` and g are the direct neighbours of the digit and letter
// ranges, where a wrong comparison would show.
TEST_F(HexTest, ParseHexAcceptsUpToFiveDigitsOfEitherCase) {
  const std::vector<ParseCase> cases{
      {"1ffff", true, 0x1FFFF}, {"FFFFF", true, 0xFFFFF}, {"", true, 0},     {"0", true, 0},
      {"aBc", true, 0xABC},     {"00012", true, 0x12},    {"9", true, 9},    {"123456", false, 0},
      {"000001", false, 0},     {"FFFFFF", false, 0},     {"1 2", false, 0}, {" 1", false, 0},
      {"-1", false, 0},         {"1G", false, 0},         {"g", false, 0},   {"1:", false, 0},
      {"@", false, 0},          {"1.5", false, 0},        {"`", false, 0},   {"\x7F", false, 0},
      {"\xFF", false, 0},
  };
  for (const auto& [line, valid, value] : cases) {
    SCOPED_TRACE("\"" + line + "\"");
    testing::TestMachine machine;
    Screen& s = machine.screen();
    s.GotoXY(10, 5);
    machine.state().HexLine = line;
    // Starts as the opposite of the expected result, so the parser has to write the flag in both
    // outcomes.
    machine.state().Valid = !valid;
    EXPECT_EQ(ParseHex(machine.context), value);
    EXPECT_EQ(machine.state().Valid, valid);
    // Failure: two bells and a line end; success: no sound, the cursor stays.
    EXPECT_EQ(s.BellCount(), valid ? 0 : 2);
    EXPECT_EQ(s.WhereX(), valid ? 10 : 1);
    EXPECT_EQ(s.WhereY(), valid ? 5 : 6);
  }
}

// The refused "xyz" ends its line and moves the cursor to row 6, so the prompt can return only by
// the position kept in EntryColumn and EntryRow. HexLine keeps the case as typed.
TEST_F(HexTest, ReadHexAsksAgainAtTheSamePlaceAfterAnInvalidEntry) {
  screen.GotoXY(10, 5);
  m.console.Type("xyz\r1a\r");
  EXPECT_EQ(ReadHex(c), 0x1A);
  EXPECT_TRUE(c.state.Valid);
  EXPECT_EQ(c.state.HexLine, "1a");
  EXPECT_EQ(c.state.EntryColumn, 10);
  EXPECT_EQ(c.state.EntryRow, 5);
  EXPECT_EQ(screen.BellCount(), 2);
  // The second entry was typed over the cleared field; the cursor is below it.
  EXPECT_EQ(screen.Text(10, 5, 8), "1a      ");
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 6);
}

// Twelve characters are echoed in columns 10 to 21 but ten are stored, still too many for five
// digits. The retry blanks columns 10 to 17, which leaves the last four echoed characters, 9ABC,
// on screen.
TEST_F(HexTest, ReadHexKeepsTenCharactersOfALongLineAndClearsOnlyItsEightColumns) {
  screen.GotoXY(10, 5);
  m.console.Type("123456789ABC\r");
  // The script ends while the field waits for its second entry.
  EXPECT_THROW(ReadHex(c), ScriptEnd);
  EXPECT_EQ(c.state.HexLine, "123456789A");
  EXPECT_FALSE(c.state.Valid);
  EXPECT_EQ(screen.BellCount(), 2);
  EXPECT_EQ(screen.Text(10, 5, 12), "        9ABC");
  EXPECT_EQ(screen.WhereX(), 10);
  EXPECT_EQ(screen.WhereY(), 5);
}

TEST_F(HexTest, ReadHexTakesAnEmptyLineAsZero) {
  screen.GotoXY(4, 3);
  // Old text under the field must be gone after an empty entry, so the field is cleared even when
  // nothing is typed.
  screen.Write("old text");
  screen.GotoXY(4, 3);
  m.console.Type("\r");
  c.state.Valid = false;
  EXPECT_EQ(ReadHex(c), 0);
  EXPECT_TRUE(c.state.Valid);
  EXPECT_EQ(screen.BellCount(), 0);
  EXPECT_EQ(screen.Text(4, 3, 8), "        ");
}

struct DigitCase {
  uint8_t key;
  bool valid;
  int16_t value;
};

// The digit's value is returned in Counter, the same state field DrawLine advances, so a caller
// has to use it before drawing a line. A refused key rings once, where a refused line rings twice.
TEST_F(HexTest, HexDigitKeyJudgesOneKeyAndUpperCasesIt) {
  const std::vector<DigitCase> cases{
      {'0', true, 0},  {'9', true, 9},   {'A', true, 10}, {'a', true, 10}, {'F', true, 15},
      {'f', true, 15}, {':', false, 0},  {';', false, 0}, {'?', false, 0}, {'@', false, 0},
      {'G', false, 0}, {'g', false, 0},  {' ', false, 0}, {'/', false, 0}, {27, false, 0},
      {0, false, 0},   {0xFF, false, 0},
  };
  for (const auto& [key, valid, value] : cases) {
    SCOPED_TRACE(static_cast<int>(key));
    testing::TestMachine machine;
    GlobalState& s = machine.state();
    machine.screen().GotoXY(7, 7);
    s.Key = key;
    HexDigitKey(machine.context);
    EXPECT_EQ(s.Valid, valid);
    if (valid) {
      // Checked for accepted keys only; nothing here fixes what Counter holds after a refused one.
      EXPECT_EQ(s.Counter, value);
    }
    EXPECT_EQ(machine.screen().BellCount(), valid ? 0 : 1);
    EXPECT_EQ(machine.screen().WhereX(), 7);  // the bell ends no line
    EXPECT_EQ(machine.screen().WhereY(), 7);
  }
  testing::TestMachine machine;
  machine.state().Key = 'a';
  HexDigitKey(machine.context);
  EXPECT_EQ(machine.state().Key, 'A');
}

// Fills the whole screen with a letter.
void Fill(Screen& screen, char ch) {
  screen.GotoXY(1, 1);
  for (int row = 1; row <= Screen::kRows; ++row) {
    screen.GotoXY(1, row);
    // Row 25 gets 79 letters: on a text console, writing the bottom right cell moves the cursor
    // past the end and scrolls the screen. Tests therefore compare only 79 columns of that row.
    screen.Write(std::string(Screen::kColumns - (row == Screen::kRows ? 1 : 0), ch));
  }
}

TEST_F(HexTest, ClearToBottomClearsFromTheCursorToRow24AndPutsTheCursorBack) {
  Fill(screen, 'X');
  screen.GotoXY(10, 20);
  ClearToBottom(c);
  EXPECT_EQ(screen.WhereX(), 10);
  EXPECT_EQ(screen.WhereY(), 20);
  EXPECT_EQ(screen.RowText(19), std::string(80, 'X'));
  // The cursor's own column is cleared too: 1 to 9 keep their letters and 10 to 80 make 71 blanks.
  EXPECT_EQ(screen.RowText(20), std::string(9, 'X') + std::string(71, ' '));
  for (int row = 21; row <= 24; ++row) EXPECT_EQ(screen.RowText(row), std::string(80, ' '));
  EXPECT_EQ(screen.Text(1, 25, 79), std::string(79, 'X'));
}

// The last row is outside the cleared range, so starting there leaves no row to clear, and the
// cursor must still end where it began.
TEST_F(HexTest, ClearToBottomOnRow25ClearsNothing) {
  Fill(screen, 'X');
  screen.GotoXY(5, 25);
  ClearToBottom(c);
  EXPECT_EQ(screen.Text(1, 25, 79), std::string(79, 'X'));
  EXPECT_EQ(screen.RowText(24), std::string(80, 'X'));
  EXPECT_EQ(screen.WhereX(), 5);
  EXPECT_EQ(screen.WhereY(), 25);
}

TEST_F(HexTest, ClearToBottomInAShorterWindowStopsAtItsLastRow) {
  Fill(screen, 'X');
  // The range follows the window, not the screen: with bottom row 10, clearing covers rows 5 to 9
  // and keeps row 10, as row 25 is kept in the full window. The window starts at column 1, row 1,
  // so window and screen coordinates agree here.
  screen.SetWindow(1, 1, 80, 10);
  screen.GotoXY(1, 5);
  ClearToBottom(c);
  for (int row = 5; row <= 9; ++row) EXPECT_EQ(screen.RowText(row), std::string(80, ' '));
  EXPECT_EQ(screen.RowText(10), std::string(80, 'X'));
  EXPECT_EQ(screen.WhereY(), 5);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
