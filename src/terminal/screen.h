// The 80 x 25 text console the programs were written for: cells of a CP437 character and a
// PC attribute, a current window that confines output, the cursor, colours, wrap, scroll,
// clearing, bell and backspace. Pure model: no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kavor {

// PC text attribute: bits 0-3 text colour, bits 4-6 background, bit 7 blink.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;

  int TextColor() const { return attr & 0x0F; }
  int Background() const { return (attr >> 4) & 0x07; }
  bool Blinks() const { return (attr & 0x80) != 0; }
};

class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr uint8_t kBell = 7;
  static constexpr uint8_t kBackspace = 8;

  Screen();

  // Window in screen coordinates, 1-based and inclusive; the cursor goes to its (1, 1).
  // A rectangle that does not fit the screen is ignored.
  void SetWindow(int x1, int y1, int x2, int y2);
  int WindowLeft() const { return x1_; }
  int WindowTop() const { return y1_; }
  int WindowRight() const { return x2_; }
  int WindowBottom() const { return y2_; }

  // Cursor, relative to the window. A move outside the window is ignored.
  void GotoXY(int column, int row);
  int WhereX() const { return cx_; }
  int WhereY() const { return cy_; }
  // Cursor in screen coordinates, for renderers.
  int CursorColumn() const { return x1_ + cx_ - 1; }
  int CursorRow() const { return y1_ + cy_ - 1; }

  // Colour of following output: text 0-15 (+128 blinks), background 0-7.
  void SetTextColor(int colour);
  void SetBackground(int colour);
  uint8_t Attribute() const { return attr_; }

  // Writes at the cursor in the current colours, wrapping at the window's right edge and
  // scrolling the window at its bottom. 7 rings the bell, 8 steps back (not past column 1),
  // 13 returns to column 1 and 10 moves one row down; none of them prints.
  void Put(uint8_t ch);
  void Write(std::string_view text);
  // Line end: column 1 of the next row, scrolling at the bottom.
  void NewLine();
  void WriteLine(std::string_view text) {
    Write(text);
    NewLine();
  }
  void ClearWindow();
  void ClearToEndOfLine();

  int BellCount() const { return bells_; }

  // Screen coordinates, 1-based.
  const Cell& At(int column, int row) const { return cells_[Index(column, row)]; }
  std::string Text(int column, int row, int length) const;
  std::string RowText(int row) const { return Text(1, row, kColumns); }

  // Renderers: rows changed since the last call, and a hook called after every change.
  bool TakeDirtyRow(int row);
  void MarkAllDirty();
  void SetChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

 private:
  static int Index(int column, int row) { return (row - 1) * kColumns + (column - 1); }
  void PutRaw(uint8_t ch);
  void LineFeed();
  void ScrollWindow();
  void FillRow(int row, int from_column, int to_column);
  void Changed();

  std::array<Cell, kColumns * kRows> cells_{};
  std::array<bool, kRows + 1> dirty_{};
  int x1_ = 1, y1_ = 1, x2_ = kColumns, y2_ = kRows;
  int cx_ = 1, cy_ = 1;
  uint8_t attr_ = 0x07;
  int bells_ = 0;
  std::function<void()> listener_;
};

}  // namespace kavor
