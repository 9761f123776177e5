// What flipping one bit does to a CRC-32 (zlib's): the CRC is affine over GF(2), so
// crc(a xor e) = crc(a) xor crc(e) xor crc(0...0), and for e a single bit the last two
// together depend only on how far the bit is from the end of the bytes, not on a. The
// difference of the stream's last bit (bit 7 of the last byte: the reflected CRC takes each
// byte from bit 0) is the polynomial itself; each bit one earlier passes through one more
// zero-bit step of the register. So the differences of every bit of n bytes take 8n steps,
// and one walk serves every size: a bit's difference depends on its distance from the end
// alone.
#pragma once

#include <cstdint>
#include <vector>

namespace kavor::romlists {

// The CRC-32 difference of flipping the last bit of the bytes (bit 7 of the last byte).
inline constexpr uint32_t kCrc32LastBitFlip = 0xEDB88320u;

// The difference of the bit one before, in the order the CRC takes the bits, from the
// difference of a bit: one zero-bit step of the register.
constexpr uint32_t Crc32FlipOfBitBefore(uint32_t difference) {
  return (difference >> 1) ^ (kCrc32LastBitFlip & (0u - (difference & 1u)));
}

// Where the bit lies that is `distance` bits from the end of `size` bytes, in the order the
// CRC takes them (distance 0 is bit 7 of the last byte, distance 7 bit 0 of it, distance 8 bit
// 7 of the byte before). Valid for distance < 8 * size.
struct BitPlace {
  uint64_t address = 0;
  uint8_t bit = 0;  // 0 the lowest
};
constexpr BitPlace BitAtDistance(uint64_t size, uint64_t distance) {
  return {size - 1 - distance / 8, static_cast<uint8_t>(7 - distance % 8)};
}

// For bytes of `size`: entry [address * 8 + bit] is crc(bytes) xor crc(the bytes with that bit
// flipped), the same whatever the bytes are. 8 * size entries; for tests and small sizes (the
// matching walks the differences without keeping them).
std::vector<uint32_t> Crc32BitFlipDifferences(uint64_t size);

}  // namespace kavor::romlists
