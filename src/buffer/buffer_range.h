// The buffer's extent, and the rule that a range of buffer addresses must stay inside it:
// the address-range dialogue asks again and the device operations refuse before touching
// the card when a range would pass the buffer's end.
#pragma once

#include <cstdint>

#include "state/global_state.h"
#include "system/pc_memory.h"

namespace kavor {

// Buffer addresses are 0 to 1FFFFh, as the PC memory map lays the buffer out.
inline constexpr int32_t kBufferSize = MemoryBuffer::kSize;
inline constexpr int32_t kLastBufferAddress = kBufferSize - 1;

// Whether the range from buffer address `start` over `length_less_one` + 1 bytes stays
// within the buffer.
constexpr bool RangeFitsBuffer(int32_t start, int32_t length_less_one) {
  return start >= 0 && start <= kLastBufferAddress && length_less_one >= 0 &&
         start + length_less_one <= kLastBufferAddress;
}

// Whether the operation range, placed at BufferStart, stays within the buffer.
constexpr bool RangeFitsBuffer(const GlobalState& s) {
  return RangeFitsBuffer(s.BufferStart, s.EpromEnd - s.EpromStart);
}

}  // namespace kavor
