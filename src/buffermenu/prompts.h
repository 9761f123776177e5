// The prompts the buffer-menu commands share: the buffer range, the PC memory address, and
// the closing wait on the bottom row.
#pragma once

#include "state/context.h"

namespace kavor {

// Asks for a buffer address (0 to 1FFFFh) on row 12: RangeStart and BufferAddress, with
// the buffer walk placed on it.
void AskBufferStart(Context& c);
// Asks for the last buffer address on row 13: RangeEnd, not below RangeStart.
void AskBufferEnd(Context& c);
// Asks for the real-mode segment and offset (0 to FFFFh each) on rows 14 and 15:
// MemSegment and MemOffset.
void AskMemoryAddress(Context& c);
// "<press any key..>" at the start of the bottom row, then one key into Key.
void WaitForAnyKey(Context& c);

}  // namespace kavor
