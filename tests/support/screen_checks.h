// Checks of the screen model: a text at a screen position, with its colours.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "terminal/screen.h"

namespace kavor::testing {

// The text stands at (column, row) of the screen, every cell in text colour `text_colour`
// on `background`, not blinking.
inline ::testing::AssertionResult ShowsAt(const Screen& screen, int column, int row,
                                          std::string_view text, int text_colour, int background) {
  const std::string shown = screen.Text(column, row, static_cast<int>(text.size()));
  if (shown != text) {
    return ::testing::AssertionFailure() << "at (" << column << ", " << row << ") shows \"" << shown
                                         << "\", not \"" << text << "\"";
  }
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    const Cell& cell = screen.At(column + i, row);
    if (cell.TextColor() != text_colour || cell.Background() != background || cell.Blinks()) {
      return ::testing::AssertionFailure()
             << "cell (" << column + i << ", " << row << ") has colour " << cell.TextColor()
             << " on " << cell.Background() << (cell.Blinks() ? " blinking" : "") << ", not "
             << text_colour << " on " << background;
    }
  }
  return ::testing::AssertionSuccess();
}

// A text at a screen column in a text colour.
struct Piece {
  int column;
  std::string text;
  int colour;
};

// The pieces of one screen row; the rest of the row is blank.
struct ScreenRow {
  int row;
  std::vector<Piece> pieces;
};

// Every listed row (a row may be listed more than once) shows exactly its pieces, each in its
// colour on `background` and not blinking, with blanks between and after them; every row not listed
// is blank.
inline void ExpectScreen(const Screen& screen, const std::vector<ScreenRow>& rows, int background) {
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::vector<Piece> pieces;
    for (const ScreenRow& listed : rows) {
      if (listed.row == row)
        pieces.insert(pieces.end(), listed.pieces.begin(), listed.pieces.end());
    }
    std::string expected(Screen::kColumns, ' ');
    for (const Piece& piece : pieces) {
      expected.replace(static_cast<size_t>(piece.column - 1), piece.text.size(), piece.text);
    }
    EXPECT_EQ(screen.RowText(row), expected) << "row " << row;
    for (const Piece& piece : pieces) {
      for (int i = 0; i < static_cast<int>(piece.text.size()); ++i) {
        const Cell& cell = screen.At(piece.column + i, row);
        EXPECT_EQ(cell.TextColor(), piece.colour) << "\"" << piece.text << "\" row " << row;
        EXPECT_EQ(cell.Background(), background) << "\"" << piece.text << "\" row " << row;
        EXPECT_FALSE(cell.Blinks()) << "\"" << piece.text << "\" row " << row;
      }
    }
  }
}

// The rows of `more` after those of `rows`.
inline std::vector<ScreenRow> operator+(std::vector<ScreenRow> rows,
                                        const std::vector<ScreenRow>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

}  // namespace kavor::testing
