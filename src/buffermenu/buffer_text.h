// How the buffer screens show buffer addresses and bytes.
#pragma once

#include <cstdint>

#include "state/context.h"

namespace kavor {

// The line label: the address as five hex digits with leading zeros, a blank, ": ".
void WriteAddressLabel(Context& c, int32_t address);
// A byte as two upper-case hex digits.
void WriteHexByte(Context& c, uint8_t byte);
// The character column shows bytes 20h to 80h as themselves and every other byte as ".".
constexpr uint8_t ShownCharacter(uint8_t byte) {
  return byte >= 0x20 && byte <= 0x80 ? byte : '.';
}

}  // namespace kavor
