/*
 * Turns the text of a list's entries into numbers, digests and clean names. The three parsers
 * share one shape: trim the blanks, check the length or prefix, then build the value digit by
 * digit and give up at the first character that does not fit. The text cleaner instead refuses
 * nothing: it decodes one UTF-8 sequence at a time and substitutes what it cannot keep.
 */
#include "romlists/list_values.h"

#include <limits>

namespace kavor::romlists {

namespace {

// The value of one hexadecimal digit, or -1.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The length of the UTF-8 sequence at the front of `text` and its code point, or 0 where
// the front is no valid sequence (overlong, a surrogate, past U+10FFFF, cut short).
size_t Utf8Sequence(std::string_view text, uint32_t& code_point) {
  // The text must not be empty, as its first byte is read unchecked.
  const auto first = static_cast<uint8_t>(text[0]);
  size_t length = 0;
  uint32_t least = 0;
  if (first < 0x80) {
    code_point = first;
    return 1;
  } else if ((first & 0xE0) == 0xC0) {
    length = 2;
    least = 0x80;
    code_point = first & 0x1F;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3;
    least = 0x800;
    code_point = first & 0x0F;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4;
    least = 0x10000;
    code_point = first & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each following byte adds six bits: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
    code_point = (code_point << 6) | (next & 0x3F);
  }
  // A value below the least for its length was written too long: C0 80 decodes to 0, under the
  // 0x80 that two bytes start at.
  if (code_point < least || code_point > 0x10FFFF) return 0;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  return length;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

// The result points into the caller's text and holds only as long as that does.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<uint64_t> ParseSize(std::string_view text) {
  text = Trimmed(text);
  uint64_t value = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    // Sixteen digits fill 64 bits; a longer run is refused even if it begins with zeros.
    if (text.size() > 16) return std::nullopt;
    for (const char c : text) {
      const int digit = HexDigit(c);
      if (digit < 0) return std::nullopt;
      value = (value << 4) | static_cast<uint64_t>(digit);
    }
    return value;
  }
  if (text.empty()) return std::nullopt;
  constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so that the sum cannot wrap. At 1844674407370955161 a next digit
    // of 5 still fits and gives the largest 64-bit value, while a 6 lowers the limit to
    // 1844674407370955160 and is refused.
    if (value > (kMost - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<uint32_t> ParseCrc32(std::string_view text) {
  text = Trimmed(text);
  if (text.size() != 8) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return value;
}

std::optional<Sha1> ParseSha1(std::string_view text) {
  text = Trimmed(text);
  if (text.size() != 40) return std::nullopt;
  Sha1 sha1{};
  for (size_t i = 0; i < sha1.size(); ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    // Checked before the shift, since a -1 would otherwise end up in the byte.
    if (high < 0 || low < 0) return std::nullopt;
    sha1[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return sha1;
}

std::string CleanText(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  while (!text.empty()) {
    uint32_t code_point = 0;
    const size_t length = Utf8Sequence(text, code_point);
    if (length == 0) {
      clean.append(kReplacement);
      // Steps over one byte only, so that good text right after a broken sequence survives: E2 82
      // 41 becomes two replacements and an "A".
      text.remove_prefix(1);
      continue;
    }
    if (code_point == '\t' || code_point == '\n' || code_point == '\r') {
      clean.push_back(' ');
    } else if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
      clean.append(kReplacement);
    } else {
      clean.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return std::string(Trimmed(clean));
}

}  // namespace kavor::romlists
