/*
 * Computes the check sum, CRC-32 and SHA-1 of a byte span, the last two through zlib and nettle;
 * value and hex text come from separate functions, so a sum already at hand is written out without
 * going through the bytes again.
 */
#include "reports/sums.h"

#include <nettle/sha1.h>
#include <zlib.h>

#include <cstdio>

namespace kavor {

std::string LowerHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

uint16_t CheckSum16(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  for (uint8_t b : bytes) sum += b;
  // A 32-bit sum that wraps loses only multiples of 10000h, so these 16 bits are right for any
  // length.
  return static_cast<uint16_t>(sum & 0xFFFF);
}

std::string CheckSumText(uint16_t sum) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(sum));
  return text;
}

uint32_t Crc32Of(std::span<const uint8_t> bytes) {
  // The inner call with Z_NULL gives zlib's starting value, which is also the result for an empty
  // span.
  return static_cast<uint32_t>(crc32_z(crc32_z(0L, Z_NULL, 0), bytes.data(), bytes.size()));
}

std::string Crc32Text(uint32_t crc) {
  char text[12];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
  return text;
}

std::string Crc32Hex(std::span<const uint8_t> bytes) {
  return Crc32Text(Crc32Of(bytes));
}

Sha1Digest Sha1Of(std::span<const uint8_t> bytes) {
  static_assert(SHA1_DIGEST_SIZE == std::tuple_size_v<Sha1Digest>);
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, bytes.size(), bytes.data());
  Sha1Digest digest;
  sha1_digest(&context, digest.size(), digest.data());
  return digest;
}

std::string Sha1Hex(std::span<const uint8_t> bytes) {
  return LowerHex(Sha1Of(bytes));
}

}  // namespace kavor
