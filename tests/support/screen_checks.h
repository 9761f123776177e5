// Checks of the screen model: a text at a screen position, with its colours.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "platform/screen.h"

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

}  // namespace kavor::testing
