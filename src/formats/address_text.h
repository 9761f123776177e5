// Addresses in the formats' messages, as the screens write them: upper-case hex, at least
// four digits, the suffix h ("8000h"); and their counts of bytes.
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

// A span of addresses, both included: "0100h-01FFh", or "0100h" for one address.
inline std::string SpanText(int64_t first, int64_t last) {
  return first == last ? AddressText(static_cast<uint64_t>(first))
                       : AddressText(static_cast<uint64_t>(first)) + "-" +
                             AddressText(static_cast<uint64_t>(last));
}

// A count of bytes: "1 byte", "256 bytes".
inline std::string BytesText(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

}  // namespace kavor
