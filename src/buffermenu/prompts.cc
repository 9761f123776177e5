/*
 * Asks the shared questions of the buffer commands on fixed screen rows and leaves the answers in
 * the global state. Each numeric prompt first loads its field with an out-of-range value, so its
 * loop runs at least once, and then rereads at the same place until the number fits. The start has
 * to be asked before the end, which is checked against RangeStart.
 */
#include "buffermenu/prompts.h"

#include <array>
#include <string_view>

#include "buffer/buffer_range.h"
#include "buffer/walk.h"
#include "ui/hex.h"
#include "ui/place.h"

namespace kavor {

namespace {

constexpr int kEntryColumn = 33;  // every entry field here starts on its prompt's last column
constexpr int kStartRow = 12;
constexpr int kEndRow = 13;
constexpr int32_t kLargestWord = 0xFFFF;

struct MemoryPrompt {
  int row;
  std::string_view text;
  int32_t GlobalState::*field;
};

constexpr std::array<MemoryPrompt, 2> kMemoryPrompts{{
    {14, "memory segment address 0..FFFF :", &GlobalState::MemSegment},
    {15, "memory offset  address 0..FFFF :", &GlobalState::MemOffset},
}};

}  // namespace

void AskBufferStart(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  // The prompt goes out at the caller's cursor; only the entry field is placed by row and column.
  screen.Write("Buffer start address  0..1FFFF : ");
  s.RangeStart = kBufferSize;
  while (s.RangeStart > kLastBufferAddress) {
    screen.GotoXY(kEntryColumn, kStartRow);
    s.RangeStart = ReadHex(c);
  }
  SeekBuffer(c, s.RangeStart);
  s.BufferAddress = s.RangeStart;
}

void AskBufferEnd(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  screen.Write("Buffer  end  address  0..1FFFF : ");
  s.RangeEnd = kBufferSize;
  // An end equal to the start is accepted and gives a one-byte range.
  while (s.RangeEnd < s.RangeStart || s.RangeEnd > kLastBufferAddress) {
    screen.GotoXY(kEntryColumn, kEndRow);
    s.RangeEnd = ReadHex(c);
    // The bell here is for an end below the start; one past the buffer is just asked again.
    if (s.RangeEnd < s.RangeStart) screen.Put(Screen::kBell);
  }
}

void AskMemoryAddress(Context& c) {
  Screen& screen = c.screen();
  for (const MemoryPrompt& prompt : kMemoryPrompts) {
    int32_t& value = c.state.*prompt.field;
    screen.GotoXY(kLineStart, prompt.row);
    screen.Write(prompt.text);
    value = kLargestWord + 1;
    while (value > kLargestWord) {
      screen.GotoXY(kEntryColumn, prompt.row);
      value = ReadHex(c);
      if (value > kLargestWord) screen.Put(Screen::kBell);
    }
  }
}

void WaitForAnyKey(Context& c) {
  c.screen().GotoXY(kLineStart, kBottomRow);
  c.screen().Write("<press any key..>");
  c.state.Key = c.console.ReadKey();
}

}  // namespace kavor
