/*
 * Reads one byte by wrapping the address to 1 MiB and picking the region that holds it: 100010h
 * reads 00010h.
 */
#include "system/pc_memory.h"

namespace kavor {

uint8_t PcMemory::Read(uint32_t linear) const {
  linear %= kSize;
  if (linear >= kBufferBase && linear < kBufferBase + MemoryBuffer::kSize) {
    return buffer_.Get(static_cast<int32_t>(linear - kBufferBase));
  }
  if (linear >= kTransferBase && linear < kTransferBase + kTransferSize) {
    return transfer_[linear - kTransferBase];
  }
  return system_ != nullptr ? system_->Read(linear) : 0;
}

}  // namespace kavor
