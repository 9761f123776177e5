// The buffer check sum: the sum of the bytes of one transfer into the buffer, modulo 10000h.
#pragma once

#include <cstdint>

namespace kavor {

inline constexpr int32_t kCheckSumModulus = 0x10000;

// The running sum (0 to FFFFh) with one more byte added; one subtraction always suffices.
constexpr int32_t AddToCheckSum(int32_t sum, uint8_t byte) {
  sum += byte;
  if (sum >= kCheckSumModulus) sum -= kCheckSumModulus;
  return sum;
}

}  // namespace kavor
