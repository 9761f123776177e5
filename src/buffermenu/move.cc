#include "buffermenu/move.h"

#include "buffer/walk.h"
#include "buffermenu/memory_walk.h"
#include "buffermenu/prompts.h"

namespace kavor {

void MoveMemory(Context& c) {
  GlobalState& s = c.state;
  c.screen().NewLine();
  AskBufferStart(c);
  AskBufferEnd(c);
  AskMemoryAddress(c);
  // Forward, one byte at a time: a source just below the destination inside the buffer
  // takes the bytes already copied again.
  do {
    SetWalkByte(c, MemoryByte(c));
    StepBuffer(c);
    s.RangeStart += 1;
    StepMemory(c);
  } while (s.RangeStart != s.RangeEnd + 1);
  WaitForAnyKey(c);
}

}  // namespace kavor
