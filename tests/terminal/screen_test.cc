/*
 * Drives a text screen through windows, scrolling, clearing, colours and cursor moves, and
 * compares the whole screen with what it should hold after each. The fixture fills the screen with
 * a pattern and keeps a copy in `expected`; a test writes its own changes into that copy, so a
 * cell altered outside the window fails the comparison too. Window corners are given in screen
 * coordinates, while GotoXY, WhereX and WhereY count from 1 at the window's own corner. Colours
 * are not part of the copy and are checked cell by cell.
 */
#include "terminal/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using Rows = std::vector<std::string>;  // screen rows 1 to 25 at index 0 to 24

// Characters only: two screens that differ just in colours give equal rows, which is why tests of
// colour also call ExpectAttributes.
Rows TextOf(const Screen& screen) {
  Rows rows;
  for (int row = 1; row <= Screen::kRows; ++row) rows.push_back(screen.RowText(row));
  return rows;
}

// Rows 1 to 24 carry a pattern, so that any cell a window wrongly touches shows; row 25
// stays blank (writing its last cell would scroll the full screen).
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int row = 1; row < Screen::kRows; ++row) {
      screen.GotoXY(1, row);
      for (int column = 1; column <= Screen::kColumns; ++column) {
        // Adding row and column shifts each row by one letter from the one above (row 1 starts
        // with C, row 2 with D), so a row that scrolls by mistake cannot look unchanged.
        screen.Put(static_cast<uint8_t>('A' + (row + column) % 26));
      }
    }
    expected = TextOf(screen);
  }

  // The pattern with `text` in place at screen `column`, `row`.
  void Expect(int column, int row, const std::string& text) {
    // Coordinates are the screen's, counted from 1, not the window's. The text replaces as many
    // characters as it has, so it must fit in the row or the row would grow longer than the
    // screen's.
    expected[row - 1].replace(column - 1, text.size(), text);
  }

  void ExpectAttributes(int from_column, int to_column, int row, uint8_t attr) {
    for (int column = from_column; column <= to_column; ++column) {
      EXPECT_EQ(screen.At(column, row).attr, attr) << "column " << column << ", row " << row;
    }
  }

  Screen screen;
  Rows expected;  // starts as the pattern
};

TEST_F(ScreenTest, WrapsAtTheWindowsRightEdge) {
  screen.SetWindow(10, 5, 14, 8);
  // No GotoXY comes first: setting the window must itself have moved the cursor to the window's
  // top left cell.
  screen.Write("ABCDEFG");

  Expect(10, 5, "ABCDE");
  Expect(10, 6, "FG");
  EXPECT_EQ(TextOf(screen), expected);
  EXPECT_EQ(screen.WhereX(), 3);
  EXPECT_EQ(screen.WhereY(), 2);
  // Window column 3 is screen column 10 + 3 - 1 = 12, and window row 2 is screen row 5 + 2 - 1 =
  // 6.
  EXPECT_EQ(screen.CursorColumn(), 12);
  EXPECT_EQ(screen.CursorRow(), 6);
}

TEST_F(ScreenTest, ScrollsTheWindowAloneInTheCurrentColours) {
  const Rows pattern = expected;
  screen.SetWindow(21, 3, 30, 5);
  screen.SetTextColor(14);
  screen.SetBackground(1);
  screen.GotoXY(1, 3);
  screen.Write("xyz");
  screen.NewLine();

  // Index 3 of the pattern is screen row 4, so what stood in row 4 must now be in row 3, and row 5
  // in row 4, for columns 21 to 30 alone.
  Expect(21, 3, pattern[3].substr(20, 10));
  Expect(21, 4, "xyz" + pattern[4].substr(23, 7));
  Expect(21, 5, std::string(10, ' '));
  EXPECT_EQ(TextOf(screen), expected);
  // Background 1 and text 14 make 1 * 16 + 14 = 1Eh for the row scrolled in; column 31, just
  // outside, keeps 07h.
  ExpectAttributes(21, 30, 5, 0x1E);
  ExpectAttributes(31, 31, 5, 0x07);
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 3);
}

TEST_F(ScreenTest, WritingTheLastCellOfTheWindowScrollsIt) {
  const Rows pattern = expected;
  screen.SetWindow(21, 3, 30, 5);
  // Three characters from column 8 end exactly in column 10 of the last row, so the scroll comes
  // with the z itself, not with a character after it.
  screen.GotoXY(8, 3);
  screen.Write("xyz");

  Expect(21, 3, pattern[3].substr(20, 10));
  Expect(21, 4, pattern[4].substr(20, 7) + "xyz");
  Expect(21, 5, std::string(10, ' '));
  EXPECT_EQ(TextOf(screen), expected);
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 3);
}

TEST_F(ScreenTest, ClearToEndOfLineStopsAtTheWindowsRightEdge) {
  screen.SetWindow(11, 2, 20, 6);
  screen.SetTextColor(3);
  screen.SetBackground(4);
  screen.GotoXY(4, 2);
  screen.ClearToEndOfLine();

  // Window cell (4, 2) is screen cell (14, 3), and 7 cells remain up to the window's edge at
  // column 20.
  Expect(14, 3, std::string(7, ' '));
  EXPECT_EQ(TextOf(screen), expected);
  ExpectAttributes(14, 20, 3, 0x43);
  ExpectAttributes(21, 21, 3, 0x07);
  EXPECT_EQ(screen.WhereX(), 4);
  EXPECT_EQ(screen.WhereY(), 2);
}

TEST_F(ScreenTest, ClearWindowUsesTheCurrentColoursAndHomesTheCursor) {
  screen.SetWindow(11, 2, 20, 6);
  screen.SetTextColor(14);
  screen.SetBackground(1);
  screen.GotoXY(5, 5);
  screen.ClearWindow();

  for (int row = 2; row <= 6; ++row) {
    Expect(11, row, std::string(10, ' '));
    ExpectAttributes(11, 20, row, 0x1E);
    ExpectAttributes(10, 10, row, 0x07);
    ExpectAttributes(21, 21, row, 0x07);
  }
  EXPECT_EQ(TextOf(screen), expected);
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 1);
}

TEST_F(ScreenTest, MovesOutsideTheWindowAreIgnored) {
  screen.SetWindow(11, 2, 20, 6);  // 10 columns, 5 rows
  struct Move {
    int column, row;
  };
  const Move outside[] = {{0, 1}, {1, 0}, {11, 1}, {1, 6}, {-1, -1}, {11, 6}, {21, 7}};
  for (const Move& move : outside) {
    // Puts the cursor back to a known cell before each move, so that one wrongly accepted move
    // does not make the following ones fail.
    screen.GotoXY(3, 4);
    screen.GotoXY(move.column, move.row);
    EXPECT_EQ(screen.WhereX(), 3) << move.column << ", " << move.row;
    EXPECT_EQ(screen.WhereY(), 4) << move.column << ", " << move.row;
  }
  // The far corner is still inside: 11 + 10 - 1 = 20 and 2 + 5 - 1 = 6.
  screen.GotoXY(10, 5);
  EXPECT_EQ(screen.CursorColumn(), 20);
  EXPECT_EQ(screen.CursorRow(), 6);
  EXPECT_EQ(TextOf(screen), expected);
}

TEST_F(ScreenTest, WindowsThatDoNotFitTheScreenAreIgnored) {
  screen.SetWindow(11, 2, 20, 6);
  struct Window {
    int x1, y1, x2, y2;
  };
  // Each of the first four breaks one edge of the screen by one; the last two have left beyond
  // right and top below bottom.
  const Window bad[] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25},
                        {1, 1, 80, 26}, {5, 1, 4, 25},  {1, 9, 80, 8}};
  for (const Window& w : bad) {
    screen.SetWindow(w.x1, w.y1, w.x2, w.y2);
    EXPECT_EQ(screen.WindowLeft(), 11) << w.x1 << "," << w.y1 << "-" << w.x2 << "," << w.y2;
    EXPECT_EQ(screen.WindowTop(), 2);
    EXPECT_EQ(screen.WindowRight(), 20);
    EXPECT_EQ(screen.WindowBottom(), 6);
  }
}

TEST_F(ScreenTest, BellIsCountedAndNotPrinted) {
  screen.SetWindow(11, 2, 20, 6);
  screen.Write("A\aB");
  screen.Put(Screen::kBell);

  Expect(11, 2, "AB");
  EXPECT_EQ(TextOf(screen), expected);
  EXPECT_EQ(screen.BellCount(), 2);
  // The two bells took no cell and did not move the cursor: A and B alone bring it to column 3.
  EXPECT_EQ(screen.WhereX(), 3);
}

TEST_F(ScreenTest, BackspaceStepsLeftButNotPastTheWindowsFirstColumn) {
  screen.SetWindow(11, 2, 20, 6);
  struct Case {
    int from_column;
    int backspaces;
    int to_column;
  };
  // From column 2, three backspaces stop at column 1 and do not climb to the row above. The text
  // comparison at the end shows that stepping back erases nothing.
  const Case cases[] = {{3, 1, 2}, {10, 2, 8}, {2, 3, 1}, {1, 1, 1}};
  for (const Case& c : cases) {
    screen.GotoXY(c.from_column, 3);
    screen.Write(std::string(static_cast<size_t>(c.backspaces), '\b'));
    EXPECT_EQ(screen.WhereX(), c.to_column) << "from " << c.from_column;
    EXPECT_EQ(screen.WhereY(), 3) << "from " << c.from_column;
  }
  EXPECT_EQ(TextOf(screen), expected);
}

TEST_F(ScreenTest, WrittenCellsCarryTheColoursAndTheBlinkBit) {
  struct Case {
    int text, background;
    uint8_t attr;
    int text_colour, background_colour;
    bool blinks;
  };
  const Case cases[] = {
      {14, 1, 0x1E, 14, 1, false},       // yellow on blue
      {10, 1, 0x1A, 10, 1, false},       // light green on blue
      {2 + 128, 4, 0xC2, 2, 4, true},    // blinking green on red
      {15 + 128, 7, 0xFF, 15, 7, true},  // blinking white on light grey
      {7, 0, 0x07, 7, 0, false},        {12, 9, 0x1C, 12, 1, false},  // backgrounds have three bits
  };
  int column = 1;
  for (const Case& c : cases) {
    screen.SetTextColor(c.text);
    screen.SetBackground(c.background);
    screen.GotoXY(column, 2);
    screen.Put('x');
    const Cell& cell = screen.At(column, 2);
    EXPECT_EQ(cell.attr, c.attr) << c.text << " on " << c.background;
    EXPECT_EQ(cell.TextColor(), c.text_colour) << c.text << " on " << c.background;
    EXPECT_EQ(cell.Background(), c.background_colour) << c.text << " on " << c.background;
    EXPECT_EQ(cell.Blinks(), c.blinks) << c.text << " on " << c.background;
    ++column;
  }
}

TEST_F(ScreenTest, TextAndBackgroundAreSetApart) {
  screen.SetBackground(4);
  screen.SetTextColor(14 + 128);
  screen.SetBackground(1);
  // The attribute was CEh (blink 80h, background 40h, text 0Eh); only the background bits go from
  // 4 to 1.
  EXPECT_EQ(screen.Attribute(), 0x9E);  // the background change keeps the blinking text
  screen.SetTextColor(3);
  EXPECT_EQ(screen.Attribute(), 0x13);  // the text change keeps the background, drops blink
}

// Renderers rely on these: only changed rows are reported, and every change is announced.
TEST_F(ScreenTest, ReportsChangedRowsAndEveryChange) {
  int changes = 0;
  screen.SetChangeListener([&changes] { ++changes; });
  auto dirty_rows = [this] {
    std::vector<int> rows;
    for (int row = 1; row <= Screen::kRows; ++row) {
      if (screen.TakeDirtyRow(row)) rows.push_back(row);
    }
    return rows;
  };
  // Taking a row's mark also clears it, so this call discards the marks left by the pattern;
  // without it the first check would list those rows.
  dirty_rows();

  screen.SetWindow(21, 3, 30, 5);
  screen.GotoXY(2, 2);
  EXPECT_EQ(dirty_rows(), std::vector<int>{});
  EXPECT_EQ(changes, 2);

  screen.Write("ab");
  EXPECT_EQ(dirty_rows(), std::vector<int>{4});
  // The two characters of one Write are announced once, not once each.
  EXPECT_EQ(changes, 3);

  screen.GotoXY(1, 3);
  screen.NewLine();  // scrolls the window
  EXPECT_EQ(dirty_rows(), (std::vector<int>{3, 4, 5}));
  // The move and the new line add one announcement each, although the scroll changes three rows.
  EXPECT_EQ(changes, 5);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
