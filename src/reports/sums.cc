/*
 * Computes each sum over a whole span in one call and gives it as fixed-width hex text, leaving
 * CRC-32 to zlib and SHA-1 to nettle.
 */
#include "reports/sums.h"

#include <nettle/sha1.h>
#include <zlib.h>

#include <cstdio>

namespace kavor {
namespace {

std::string LowerHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High nibble first: A5h gives "a5".
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

}  // namespace

uint16_t CheckSum16(std::span<const uint8_t> bytes) {
  // Should 32 bits overflow, the sum wraps at a multiple of 10000h, so its low 16 bits stay right.
  uint32_t sum = 0;
  for (uint8_t b : bytes) sum += b;
  return static_cast<uint16_t>(sum & 0xFFFF);
}

std::string CheckSumText(uint16_t sum) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(sum));
  return text;
}

std::string Crc32Hex(std::span<const uint8_t> bytes) {
  // A null buffer gives zlib's starting value, 0, so an empty span yields "00000000".
  uLong crc = crc32_z(0L, Z_NULL, 0);
  crc = crc32_z(crc, bytes.data(), bytes.size());
  char text[12];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
  return text;
}

std::string Sha1Hex(std::span<const uint8_t> bytes) {
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, bytes.size(), bytes.data());
  uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_digest(&context, sizeof digest, digest);
  return LowerHex(digest);
}

}  // namespace kavor
