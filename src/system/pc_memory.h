// The PC's 1 MiB real-mode address space as the programs see it: linear 40000h-5FFFFh is
// the 128 KiB memory buffer, 60000h-67FFFh the 32 KiB transfer area for file blocks, and
// everything else reads as the machine's own memory where a source for it is given (on the
// real card's machine, /dev/mem), and as zero otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kavor {

// A buffer address outside 0 to 1FFFFh: a programming error, never a silent wrap.
struct BufferRangeError : std::logic_error {
  explicit BufferRangeError(int32_t address)
      : std::logic_error("buffer address out of range: " + std::to_string(address)) {}
};

class MemoryBuffer {
 public:
  static constexpr int32_t kSize = 0x20000;

  uint8_t Get(int32_t address) const { return bytes_[Checked(address)]; }
  void Set(int32_t address, uint8_t value) { bytes_[Checked(address)] = value; }
  void Fill(uint8_t value) { bytes_.fill(value); }

 private:
  static size_t Checked(int32_t address) {
    if (address < 0 || address >= kSize) throw BufferRangeError(address);
    return static_cast<size_t>(address);
  }

  std::array<uint8_t, kSize> bytes_{};
};

// The machine's own memory in the first megabyte (BIOS ROM, video memory, option ROMs):
// read only, one byte at a linear address 0 to FFFFFh.
class SystemMemory {
 public:
  virtual ~SystemMemory() = default;
  virtual uint8_t Read(uint32_t linear) const = 0;
};

class PcMemory {
 public:
  static constexpr uint32_t kSize = 0x100000;
  static constexpr uint32_t kBufferBase = 0x40000;
  static constexpr uint32_t kTransferBase = 0x60000;
  static constexpr uint32_t kTransferSize = 0x8000;

  MemoryBuffer& buffer() { return buffer_; }
  const MemoryBuffer& buffer() const { return buffer_; }
  std::array<uint8_t, kTransferSize>& transfer_area() { return transfer_; }

  // The linear address of a real-mode segment:offset, each taken to 16 bits; past FFFFFh
  // it goes on at 0, as on a PC whose 21st address line is off.
  static constexpr uint32_t Linear(int32_t segment, int32_t offset) {
    return ((static_cast<uint32_t>(segment) & 0xFFFF) * 16 +
            (static_cast<uint32_t>(offset) & 0xFFFF)) %
           kSize;
  }

  // Where the addresses outside the buffer and the transfer area are read from; without a
  // source they read as zero. The source must outlive this memory.
  void UseSystemMemory(const SystemMemory* system) { system_ = system; }

  // A byte of the linear address space; addresses wrap at 1 MiB as in real mode.
  uint8_t Read(uint32_t linear) const;

 private:
  const SystemMemory* system_ = nullptr;
  MemoryBuffer buffer_;
  std::array<uint8_t, kTransferSize> transfer_{};
};

}  // namespace kavor
