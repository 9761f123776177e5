// The PC-memory side of move and compare: the byte at MemSegment:MemOffset, and the step to
// the next linear address.
#pragma once

#include <cstdint>

#include "state/context.h"

namespace kavor {

uint8_t MemoryByte(const Context& c);
// The offset goes up by one; past FFFFh the segment goes up by 1000h (16-bit, so F000h
// goes on at 0000h) and the offset starts again at 0.
void StepMemory(Context& c);

}  // namespace kavor
