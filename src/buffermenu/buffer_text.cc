/*
 * Writes at the screen's cursor and leaves it behind the text, so calls can follow one another on
 * a line.
 */
#include "buffermenu/buffer_text.h"

#include <array>

#include "ui/hex.h"

namespace kavor {

namespace {
constexpr int kLabelColonColumn = 7;
}  // namespace

void WriteAddressLabel(Context& c, int32_t address) {
  Screen& screen = c.screen();
  WriteHexPadded(c, address, 5);
  // Five digits from column 1 end in column 5; the jump skips column 6.
  screen.GotoXY(kLabelColonColumn, screen.WhereY());
  screen.Write(": ");
}

void WriteHexByte(Context& c, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  c.screen().Put(kDigits[byte >> 4]);
  c.screen().Put(kDigits[byte & 0xF]);
}

}  // namespace kavor
