// The sums a read is known by: the 16-bit check sum the screens show, and the CRC-32 and
// SHA-1 that ROM archives list.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace kavor {

// The sum of the bytes modulo 10000h, as the buffer's check sum is kept.
uint16_t CheckSum16(std::span<const uint8_t> bytes);
// Four upper-case hex digits, zero-filled ("00FF"), as the screens show the check sum.
std::string CheckSumText(uint16_t sum);

// The CRC-32 of zip and of the ROM archives (zlib's).
uint32_t Crc32Of(std::span<const uint8_t> bytes);
// Eight lower-case hex digits.
std::string Crc32Text(uint32_t crc);
std::string Crc32Hex(std::span<const uint8_t> bytes);

using Sha1Digest = std::array<uint8_t, 20>;
Sha1Digest Sha1Of(std::span<const uint8_t> bytes);
// Two lower-case hex digits a byte: forty for a SHA-1 digest.
std::string LowerHex(std::span<const uint8_t> bytes);
std::string Sha1Hex(std::span<const uint8_t> bytes);

}  // namespace kavor
