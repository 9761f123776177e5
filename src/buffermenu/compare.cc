/*
 * Compares a buffer range with PC memory byte by byte, listing each difference and then their
 * total. The prompts must leave both walks and the range set in the shared state, since the loop
 * starts from there without a seek of its own.
 */
#include "buffermenu/compare.h"

#include "buffer/walk.h"
#include "buffermenu/buffer_text.h"
#include "buffermenu/memory_walk.h"
#include "buffermenu/prompts.h"
#include "ui/hex.h"

namespace kavor {

namespace {

// "Buf:" and four digits fill columns 1 to 8, which puts the colon in 9; likewise the memory
// segment ends in column 31.
constexpr int kBufferColonColumn = 9;
constexpr int kBufferByteColumn = 16;
constexpr int kMemoryColonColumn = 32;

// One difference: the buffer byte by its memory position, then the memory byte and its.
void ListDifference(Context& c, uint8_t buffer_byte, uint8_t memory_byte) {
  const GlobalState& s = c.state;
  Screen& screen = c.screen();
  screen.Write("Buf:");
  WriteHex4(c, s.BankSegment);
  screen.GotoXY(kBufferColonColumn, screen.WhereY());
  screen.Put(':');
  WriteHex4(c, s.BankOffset);
  screen.GotoXY(kBufferByteColumn, screen.WhereY());
  WriteHexByte(c, buffer_byte);
  screen.Write("  ");
  WriteHexByte(c, memory_byte);
  screen.Write("  Mem:");
  WriteHex4(c, s.MemSegment);
  screen.GotoXY(kMemoryColonColumn, screen.WhereY());
  screen.Put(':');
  WriteHex4(c, s.MemOffset);
  screen.NewLine();
}

}  // namespace

void CompareMemory(Context& c) {
  GlobalState& s = c.state;
  Screen& screen = c.screen();
  screen.NewLine();
  AskBufferStart(c);
  AskBufferEnd(c);
  AskMemoryAddress(c);
  screen.NewLine();
  // Not paged: each difference has its line, and the screen scrolls as it must.
  int32_t differences = 0;
  // The end must not lie before the start: the body runs before the test, which is for equality.
  // From 10h to 12h it compares three bytes and stops at 13h.
  do {
    const uint8_t buffer_byte = WalkByte(c);
    const uint8_t memory_byte = MemoryByte(c);
    if (memory_byte != buffer_byte) {
      differences += 1;
      // Must run before the steps below, as it prints the positions where the walks stand.
      ListDifference(c, buffer_byte, memory_byte);
    }
    StepBuffer(c);
    s.RangeStart += 1;
    StepMemory(c);
  } while (s.RangeStart != s.RangeEnd + 1);
  if (differences > 0) {
    screen.Write("total error bytes = " + FormatHex(differences));
    screen.NewLine();
  }
  WaitForAnyKey(c);
}

}  // namespace kavor
