// The sums against known values: the check sum's carry past FFFFh, and the published test
// vectors of CRC-32 and SHA-1.
#include "reports/sums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// Takes the characters alone, without a terminating 0 byte, which would change the sums.
std::vector<uint8_t> Text(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// 257 bytes of FFh make exactly FFFFh, the largest sum that fits. One more makes 100FEh, of which
// 00FEh remains. The 8000h bytes of a blank 27256 make 7F8000h, so 8000h remains.
TEST(SumsTest, CheckSumIsTheByteSumModulo10000h) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint16_t sum;
    // The text is always four upper-case digits, with leading zeros.
    const char* text;
  } cases[] = {
      {"nothing", {}, 0x0000, "0000"},
      {"one byte", {0x0F}, 0x000F, "000F"},
      {"bytes added", {0x01, 0x02, 0xFE}, 0x0101, "0101"},
      {"257 bytes of FFh wrap once", std::vector<uint8_t>(257, 0xFF), 0xFFFF, "FFFF"},
      {"258 bytes of FFh carry past FFFFh", std::vector<uint8_t>(258, 0xFF), 0x00FE, "00FE"},
      {"a blank 27256", std::vector<uint8_t>(0x8000, 0xFF), 0x8000, "8000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckSum16(c.bytes), c.sum) << c.what;
    EXPECT_EQ(CheckSumText(CheckSum16(c.bytes)), c.text) << c.what;
  }
}

// The lengths matter for SHA-1's 64-byte blocks. The 56-byte text leaves no room for the padding
// and the length, so a second block is needed, and a million bytes fill 15625 blocks exactly, so
// the padding gets a block of its own.
TEST(SumsTest, Crc32AndSha1GiveThePublishedVectors) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* crc32;
    const char* sha1;
  } cases[] = {
      {"empty", {}, "00000000", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", Text("abc"), "352441c2", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"123456789", Text("123456789"), "cbf43926", "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
      {"the two-block vector", Text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "171a3f5f", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"a million a", std::vector<uint8_t>(1000000, 'a'), "dc25bfbc",
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Crc32Hex(c.bytes), c.crc32) << c.what;
    EXPECT_EQ(Sha1Hex(c.bytes), c.sha1) << c.what;
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
