// Typed text back in the terminal's character set: every character the keys can give comes
// back as the bytes that typed it, in UTF-8 and in a single-byte set; a glyph the set lacks
// has no form there.
#include "terminal/typed_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "terminal/cp437.h"
#include "terminal/key_decoder.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

TEST(TypedTextTest, EachTextHasItsBytesInEachCharacterSet) {
  const struct {
    std::string text;  // CP437
    bool utf8;
    std::optional<std::string> bytes;
  } cases[] = {
      {"fw-1.bin", true, "fw-1.bin"},
      {"\x84.bin", true, "\xC3\xA4.bin"},                      // a umlaut
      {"\xC4\xE1\x9C", true, "\xE2\x94\x80\xC3\x9F\xC2\xA3"},  // a line, sharp s, pound
      {"\x7F", true, "\xE2\x8C\x82"},                          // the house
      {"\x84.bin", false, "\xE4.bin"},
      {"\xE1\x9C", false, "\xDF\xA3"},
      {"a\xC4", false, std::nullopt},  // Latin-1 has no line
      {"\x7F", false, std::nullopt},
      {"", false, ""},
  };
  for (const auto& k : cases) {
    const InputCharset charset = k.utf8 ? InputCharset::Utf8() : InputCharset::Latin1();
    EXPECT_EQ(InCharset(k.text, charset), k.bytes) << k.text << (k.utf8 ? " UTF-8" : " Latin-1");
  }
}

TEST(TypedTextTest, EveryCharacterAKeyCanGiveComesBackAsTheBytesThatTypedIt) {
  for (const InputCharset& charset : {InputCharset::Utf8(), InputCharset::Latin1()}) {
    for (int code = 0x20; code <= 0xFF; ++code) {
      SCOPED_TRACE(std::to_string(code) + (charset.utf8 ? " UTF-8" : " Latin-1"));
      const std::optional<std::string> bytes =
          InCharset(std::string(1, static_cast<char>(code)), charset);
      // UTF-8 has every glyph; Latin-1 those below 100h.
      const char32_t glyph =
          code < 0x7F ? static_cast<char32_t>(code) : Cp437ToUnicode(static_cast<uint8_t>(code));
      ASSERT_EQ(bytes.has_value(), charset.utf8 || glyph < 0x100);
      if (!bytes) continue;
      const std::vector<uint8_t> keys = DecodeKeys(*bytes, charset);
      if (code == 0x7F) {
        EXPECT_TRUE(keys.empty()) << "the house is no key: Delete is backspace";
      } else {
        EXPECT_EQ(keys, std::vector<uint8_t>{static_cast<uint8_t>(code)});
      }
    }
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
