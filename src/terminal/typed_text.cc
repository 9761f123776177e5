#include "terminal/typed_text.h"

#include <cstdint>

#include "terminal/cp437.h"

namespace kavor {

namespace {

// The UTF-8 bytes of a character of the Basic Multilingual Plane, where every CP437 glyph is.
void AppendUtf8(char32_t ch, std::string& bytes) {
  if (ch < 0x80) {
    bytes.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    bytes.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    bytes.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    bytes.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    bytes.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    bytes.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

// The byte of a single-byte character set that stands for `ch`, if any.
std::optional<char> SingleByte(char32_t ch, const InputCharset& charset) {
  if (ch < 0x80) return static_cast<char>(ch);
  for (size_t i = 0; i < charset.high.size(); ++i) {
    if (charset.high[i] == ch) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> InCharset(std::string_view text, const InputCharset& charset) {
  std::string bytes;
  for (const char c : text) {
    const auto code = static_cast<uint8_t>(c);
    // A typed ASCII character became its own code; the others their glyph's.
    const char32_t ch = code >= 0x20 && code < 0x7F ? code : Cp437ToUnicode(code);
    if (charset.utf8) {
      AppendUtf8(ch, bytes);
    } else if (const std::optional<char> byte = SingleByte(ch, charset)) {
      bytes.push_back(*byte);
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

}  // namespace kavor
