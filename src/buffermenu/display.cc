#include "buffermenu/display.h"

#include <array>

#include "buffer/buffer_range.h"
#include "buffer/walk.h"
#include "buffermenu/buffer_text.h"
#include "buffermenu/prompts.h"
#include "ui/hex.h"

namespace kavor {

namespace {

constexpr int kBytesPerLine = 16;
constexpr int kLinesPerPage = 8;
constexpr int kDashAfterCell = 8;

// One line from BufferAddress: `lead` blank cells, then the bytes up to the line's end.
void ShowLine(Context& c, int lead) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  screen.NewLine();  // the listing scrolls; nothing is cleared between lines or pages
  WriteAddressLabel(c, s.BufferAddress);
  std::array<uint8_t, kBytesPerLine> characters;
  characters.fill(' ');
  for (int cell = 1; cell <= lead; ++cell) screen.Write("   ");
  for (int cell = lead + 1; cell <= kBytesPerLine; ++cell) {
    const uint8_t byte = WalkByte(c);
    WriteHexByte(c, byte);
    screen.Put(cell == kDashAfterCell ? '-' : ' ');
    characters[cell - 1] = ShownCharacter(byte);
    s.BufferAddress += 1;
    StepBuffer(c);
  }
  screen.Put(' ');
  for (uint8_t character : characters) screen.Put(character);
}

}  // namespace

void DisplayBuffer(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  screen.NewLine();
  ClearToBottom(c);
  AskBufferStart(c);
  // Each byte stands in the column of its address's last hex digit.
  int lead = s.RangeStart % kBytesPerLine;
  for (;;) {
    for (int line = 0; line < kLinesPerPage && s.BufferAddress <= kLastBufferAddress; ++line) {
      ShowLine(c, lead);
      lead = 0;
    }
    screen.NewLine();
    screen.Write("press <space>=continue  or  <enter)=end..");
    s.Key = c.console.ReadKey();
    if (s.Key == Console::kEnter || s.BufferAddress > kLastBufferAddress) return;
  }
}

}  // namespace kavor
