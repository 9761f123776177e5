/*
 * Keeps the window in screen coordinates and the cursor relative to it, and adds the two when a
 * cell is written. Put and Write send characters through PutRaw, which marks the rows it changes
 * as dirty but leaves the listener to them, so a whole text gives one call. A renderer then takes
 * the dirty rows, which clears their marks.
 */
#include "terminal/screen.h"

namespace kavor {

Screen::Screen() {
  dirty_.fill(true);
}

void Screen::SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kColumns || y2 > kRows || x1 > x2 || y1 > y2) return;
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  // The cursor is relative to the window, so its old position could lie outside a smaller one.
  cx_ = 1;
  cy_ = 1;
  Changed();
}

void Screen::GotoXY(int column, int row) {
  if (column < 1 || row < 1 || column > x2_ - x1_ + 1 || row > y2_ - y1_ + 1) return;
  cx_ = column;
  cy_ = row;
  Changed();
}

void Screen::SetTextColor(int colour) {
  // Keeps only the background and takes blink from the colour: 142 (8Eh) on attribute 17h gives
  // 9Eh.
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (colour & 0x0F) | (colour & 0x80));
}

void Screen::SetBackground(int colour) {
  attr_ = static_cast<uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

void Screen::PutRaw(uint8_t ch) {
  switch (ch) {
    case kBell:
      ++bells_;
      return;
    case kBackspace:
      if (cx_ > 1) --cx_;
      return;
    case '\r':
      cx_ = 1;
      return;
    case '\n':
      LineFeed();
      return;
    default:
      break;
  }
  const int column = x1_ + cx_ - 1;
  const int row = y1_ + cy_ - 1;
  cells_[Index(column, row)] = Cell{ch, attr_};
  dirty_[row] = true;
  // The wrap comes with the character in the last column, not with the one after it, so filling
  // the bottom right cell scrolls at once.
  if (column >= x2_) {
    cx_ = 1;
    LineFeed();
  } else {
    ++cx_;
  }
}

void Screen::Put(uint8_t ch) {
  PutRaw(ch);
  Changed();
}

void Screen::Write(std::string_view text) {
  for (char c : text) PutRaw(static_cast<uint8_t>(c));
  Changed();
}

void Screen::NewLine() {
  cx_ = 1;
  LineFeed();
  Changed();
}

void Screen::LineFeed() {
  if (cy_ < y2_ - y1_ + 1) {
    ++cy_;
  } else {
    ScrollWindow();
  }
}

void Screen::ScrollWindow() {
  // Goes from the top down, so that each row is copied before it is overwritten.
  for (int row = y1_; row < y2_; ++row) {
    for (int column = x1_; column <= x2_; ++column) {
      cells_[Index(column, row)] = cells_[Index(column, row + 1)];
    }
    dirty_[row] = true;
  }
  FillRow(y2_, x1_, x2_);
}

void Screen::FillRow(int row, int from_column, int to_column) {
  for (int column = from_column; column <= to_column; ++column) {
    cells_[Index(column, row)] = Cell{' ', attr_};
  }
  dirty_[row] = true;
}

void Screen::ClearWindow() {
  for (int row = y1_; row <= y2_; ++row) FillRow(row, x1_, x2_);
  cx_ = 1;
  cy_ = 1;
  Changed();
}

void Screen::ClearToEndOfLine() {
  FillRow(CursorRow(), CursorColumn(), x2_);
  Changed();
}

std::string Screen::Text(int column, int row, int length) const {
  std::string text;
  for (int i = 0; i < length && column + i <= kColumns; ++i) {
    text.push_back(static_cast<char>(At(column + i, row).ch));
  }
  return text;
}

bool Screen::TakeDirtyRow(int row) {
  const bool dirty = dirty_[row];
  dirty_[row] = false;
  return dirty;
}

void Screen::MarkAllDirty() {
  dirty_.fill(true);
}

void Screen::Changed() {
  if (listener_) listener_();
}

}  // namespace kavor
