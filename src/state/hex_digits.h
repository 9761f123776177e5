// The hex digits of typed and built-in texts, as every entry takes them: one parser for the
// screens' number entries and for the card's bring-up, which parses its port base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kavor {

// The most digits a number text may have.
inline constexpr size_t kMaxHexDigits = 5;

// Value of one hex digit, either case; -1 for any other character.
constexpr int HexDigitValue(uint8_t ch) {
  const int code = ch >= 'a' && ch <= 'z' ? ch - 0x20 : ch;
  if (code < '0' || (code > '9' && code < 'A')) return -1;
  int digit = code - '0';
  if (digit > 9) digit -= 7;
  return digit > 15 ? -1 : digit;
}

// The number of at most kMaxHexDigits hex digits, either case (an empty text is 0); nothing
// for a longer text or one with another character.
constexpr std::optional<int32_t> ParseHexDigits(std::string_view text) {
  if (text.size() > kMaxHexDigits) return std::nullopt;
  int32_t value = 0;
  for (const char ch : text) {
    const int digit = HexDigitValue(static_cast<uint8_t>(ch));
    if (digit < 0) return std::nullopt;
    value = value * 0x10 + digit;
  }
  return value;
}

}  // namespace kavor
