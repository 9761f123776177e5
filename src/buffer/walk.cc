/*
 * Keeps the walk's position in the context's shared state, so SeekBuffer has to come before the
 * first step or access.
 */
#include "buffer/walk.h"

namespace kavor {

void SeekBuffer(Context& c, int32_t address) {
  if (address < 0 || address >= MemoryBuffer::kSize) throw BufferRangeError(address);
  GlobalState& s = c.state;
  // With BufferSegment at 4000h, address 12345h gives segment 5000h and offset 2345h; WalkAddress
  // turns them back into 1000h * 16 + 2345h.
  s.BankSegment = s.BufferSegment + kBankSegmentStep * (address / kBankSize);
  s.BankOffset = address % kBankSize;
}

void StepBuffer(Context& c) {
  GlobalState& s = c.state;
  s.BankOffset += 1;
  if (s.BankOffset >= kBankSize) {
    s.BankSegment += kBankSegmentStep;
    s.BankOffset = 0;
  }
}

int32_t WalkAddress(const GlobalState& s) {
  // An offset of exactly 10000h stands for the next bank's first byte.
  return (s.BankSegment - s.BufferSegment) * 16 + s.BankOffset;
}

uint8_t WalkByte(const Context& c) {
  return c.memory.buffer().Get(WalkAddress(c.state));
}

void SetWalkByte(Context& c, uint8_t value) {
  c.memory.buffer().Set(WalkAddress(c.state), value);
}

}  // namespace kavor
