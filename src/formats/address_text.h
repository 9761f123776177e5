// Addresses in the formats' messages, as the screens write them: upper-case hex, at least
// four digits, the suffix h ("8000h").
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kavor {

inline std::string AddressText(uint64_t address) {
  char text[24];
  std::snprintf(text, sizeof text, "%04llXh", static_cast<unsigned long long>(address));
  return text;
}

}  // namespace kavor
