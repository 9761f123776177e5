// A place of the cursor on the screen, and the column every line begins at.
#pragma once

namespace kavor {

// A column and a row, counted from 1 within the current window.
struct Place {
  int column;
  int row;
};

// The window's first column, where a line begins.
inline constexpr int kLineStart = 1;

// The screen's last row: the dialogues' waits and prompts go there, and clearing to the
// bottom leaves it alone.
inline constexpr int kBottomRow = 25;

}  // namespace kavor
