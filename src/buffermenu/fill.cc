#include "buffermenu/fill.h"

#include "buffer/walk.h"
#include "buffermenu/prompts.h"
#include "ui/hex.h"
#include "ui/place.h"

namespace kavor {

namespace {

constexpr int kPromptColumn = 19;
constexpr int kPromptRow = 14;

// One or two hex digits, typed without Enter after the second; backspace after the first
// starts the entry again.
uint8_t AskFillValue(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  for (;;) {
    screen.GotoXY(kPromptColumn, kPromptRow);
    screen.ClearToEndOfLine();
    screen.Write("fill in data :");
    do {
      s.Key = c.console.ReadKey();
      HexDigitKey(c);  // a bell for every other key, Enter and backspace included
    } while (!s.Valid);
    screen.Put(s.Key);
    const int first = s.Counter;
    for (;;) {
      s.Key = c.console.ReadKey();
      if (s.Key == Console::kBackspace) break;
      if (s.Key == Console::kEnter) return static_cast<uint8_t>(first);
      HexDigitKey(c);
      if (s.Valid) {
        screen.Put(s.Key);
        return static_cast<uint8_t>(first * 16 + s.Counter);
      }
    }
  }
}

}  // namespace

void FillBuffer(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  screen.NewLine();
  AskBufferStart(c);
  AskBufferEnd(c);
  const uint8_t value = AskFillValue(c);
  screen.GotoXY(kLineStart, kBottomRow);
  screen.Write("please wait..");
  do {
    SetWalkByte(c, value);
    StepBuffer(c);
    s.RangeStart += 1;
  } while (s.RangeStart != s.RangeEnd + 1);
  WaitForAnyKey(c);
}

}  // namespace kavor
