#include "terminal/cp437.h"

#include <gtest/gtest.h>

#include <optional>

#include "terminal/pc_keys.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// Both ways: each code shows as its glyph, and the glyph typed is that code again (code 0
// shows as a blank, whose code is the space).
TEST(Cp437Test, KeyGlyphsBothWays) {
  struct Case {
    uint8_t code;
    char32_t glyph;
  };
  const Case cases[] = {
      {0xDA, U'\u250C'}, {0xC4, U'\u2500'}, {0xB3, U'\u2502'}, {0xBF, U'\u2510'}, {0xC9, U'\u2554'},
      {0xCD, U'\u2550'}, {0xBA, U'\u2551'}, {0x82, U'\u00E9'}, {0x8E, U'\u00C4'}, {0xE1, U'\u00DF'},
      {0xDB, U'\u2588'}, {0xB0, U'\u2591'}, {0xDF, U'\u2580'}, {0x00, U' '},      {0x01, U'\u263A'},
      {0x07, U'\u2022'}, {0x1B, U'\u2190'}, {0x7F, U'\u2302'}, {0xFF, U'\u00A0'}, {'A', U'A'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.code), c.glyph) << std::hex << int{c.code};
    EXPECT_EQ(UnicodeToCp437(c.glyph), c.code == 0 ? 0x20 : c.code) << std::hex << int{c.code};
  }
}

TEST(Cp437Test, AsciiStandsInWhereAGlyphCannotBeShown) {
  struct Case {
    uint8_t code;
    char stand_in;
  };
  const Case cases[] = {
      {0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'}, {0xDA, '+'}, {0xBF, '+'},
      {0xC9, '+'}, {0xBC, '+'}, {0xC5, '+'}, {0xCE, '+'}, {0xB4, '+'}, {0xB0, '#'},
      {0xB2, '#'}, {0xDB, '#'}, {0xDF, '#'}, {0x84, '?'}, {0xE1, '?'}, {0x01, '?'},
      {0x7F, '?'}, {0x00, ' '}, {'A', 'A'},  {' ', ' '},  {'~', '~'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437AsciiStandIn(c.code), c.stand_in) << std::hex << int{c.code};
  }
}

TEST(Cp437Test, AsciiIsItself) {
  for (int code = 0x20; code < 0x7F; ++code) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(code)), static_cast<char32_t>(code));
  }
}

// Every code but 0 has a glyph of its own, so the reverse lookup finds each code again.
TEST(Cp437Test, EveryGlyphLeadsBackToItsCode) {
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code))), code) << std::hex << code;
  }
}

TEST(Cp437Test, CharactersOutsideTheCodePageHaveNoCode) {
  for (char32_t ch : {U'\0', U'\u20AC', U'\u4E00', U'\u00E3', U'\U0001F600'}) {
    EXPECT_EQ(UnicodeToCp437(ch), std::nullopt) << std::hex << static_cast<uint32_t>(ch);
  }
}

TEST(PcKeysTest, TypedCharactersAsThePcDeliveredThem) {
  struct Case {
    char32_t typed;
    std::optional<uint8_t> key;
  };
  const Case cases[] = {
      {U'\n', 13},  // Enter, as line feed
      {U'\r', 13},  // and as carriage return
      {0x7F, 8},    // Backspace, as DEL
      {0x08, 8},    // and as backspace
      {0x1B, 27},   // Esc
      {0x09, 9},    // Tab
      {0x01, 1},    // Ctrl-A
      {U' ', ' '},
      {U'a', 'a'},
      {U'~', '~'},
      {U'\u00E9', 0x82},          // e acute
      {U'\u2502', 0xB3},          // a box line
      {U'\u00A0', 0xFF},          // no-break space
      {U'\0', std::nullopt},      // NUL has no key
      {U'\u2190', std::nullopt},  // the glyph of Esc is not Esc
      {U'\u266A', std::nullopt},  // the glyph of 13 is not Enter
      {U'\u25D8', std::nullopt},  // the glyph of 8 is not Backspace
      {U'\u00A7', std::nullopt},  // the glyph of 15h
      {U'\u2302', std::nullopt},  // the glyph of DEL
      {U'\u20AC', std::nullopt},  // not in CP437
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PcKeyForCharacter(c.typed), c.key) << std::hex << static_cast<uint32_t>(c.typed);
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
