/*
 * Reads PC memory at a segment and offset kept in the shared state, and steps that pair so a walk
 * carries on across 64K boundaries.
 */
#include "buffermenu/memory_walk.h"

namespace kavor {

namespace {
constexpr int32_t kSegmentSpan = 0x10000;  // bytes one segment reaches
// A segment unit is 16 bytes, so 10000h bytes are 1000h segments.
constexpr int32_t kSegmentStep = kSegmentSpan / 16;
}  // namespace

uint8_t MemoryByte(const Context& c) {
  return c.memory.Read(PcMemory::Linear(c.state.MemSegment, c.state.MemOffset));
}

void StepMemory(Context& c) {
  GlobalState& s = c.state;
  s.MemOffset += 1;
  if (s.MemOffset >= kSegmentSpan) {
    s.MemSegment = (s.MemSegment + kSegmentStep) % kSegmentSpan;
    s.MemOffset = 0;
  }
}

}  // namespace kavor
