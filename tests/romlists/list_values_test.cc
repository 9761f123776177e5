// The values of the lists' entries: sizes, CRC-32s and SHA-1s read strictly, and the texts
// made safe to show.
#include "romlists/list_values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "romlists_fixture.h"

namespace kavor::romlists {
namespace {
namespace KAVOR_UNITY_ID {

// Blanks around the number are dropped, blanks inside it refuse the text. A number past 64 bits
// must be refused and not wrapped: 18446744073709551616 is 2^64, which would wrap to 0, itself a
// size the reader accepts.
TEST(ListValuesTest, SizesAreDecimalOrHexadecimalAndNothingElse) {
  const struct {
    const char* text;
    // No value stands for a refused text.
    std::optional<uint64_t> size;
  } cases[] = {
      {"4096", 4096},
      {"0", 0},
      {"0x4000", 0x4000},
      {"0X1f", 0x1F},
      {"  1425312", 1425312},  // as dc.xml writes some
      {"8192 ", 8192},
      {"18446744073709551615", UINT64_MAX},
      {"0xffffffffffffffff", UINT64_MAX},
      {"18446744073709551616", std::nullopt},  // past 64 bits
      {"0x10000000000000000", std::nullopt},
      {"13 994 400", std::nullopt},  // blanks inside: no guess at what was meant
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"0x", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"12k", std::nullopt},
      {"0x12g", std::nullopt},
      {"1e3", std::nullopt},
  };
  // The optionals themselves are compared, so a refused text and a size of 0 stay apart: "0" must
  // give a value, "" must give none.
  for (const auto& c : cases) EXPECT_EQ(ParseSize(c.text), c.size) << '"' << c.text << '"';
}

// "1234abcg" and "0x1234ab" are both eight characters long, so the length alone does not refuse
// them: the 'g' and the 'x' do. Eight zeros are a value of 0, not a missing CRC.
TEST(ListValuesTest, CrcsAreEightHexadecimalDigits) {
  const struct {
    const char* text;
    std::optional<uint32_t> crc;
  } cases[] = {
      {"95d29756", 0x95D29756},    {"06E2E82A", 0x06E2E82A},   {"00000000", 0},
      {" ffffffff ", 0xFFFFFFFF},  {"1234abc", std::nullopt},  // seven digits
      {"1234abcde", std::nullopt},                             // nine
      {"1234abcg", std::nullopt},  {"0x1234ab", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCrc32(c.text), c.crc) << '"' << c.text << '"';
}

TEST(ListValuesTest, Sha1sAreFortyHexadecimalDigits) {
  const std::optional<Sha1> read = ParseSha1("70a5f2a6a21b970a60d531ca23ef20336a0058ff");
  // Reading an empty optional is undefined, so the test stops here if the text was refused.
  ASSERT_TRUE(read);
  EXPECT_EQ(Sha1Text(*read), "70a5f2a6a21b970a60d531ca23ef20336a0058ff");
  // The first two digits go to byte 0 and the last two to byte 19, which a text written back in
  // the same order would not prove by itself.
  EXPECT_EQ((*read)[0], 0x70);
  EXPECT_EQ((*read)[19], 0xFF);
  const std::optional<Sha1> upper = ParseSha1("DBD31E80D1077788BE5EEBC016C3201DDCB7C026");
  ASSERT_TRUE(upper);
  EXPECT_EQ(Sha1Text(*upper), "dbd31e80d1077788be5eebc016c3201ddcb7c026");
  // The refused texts are an empty one, one of 39 digits, one of 41, and one of 40 characters
  // whose last is no digit.
  for (const char* bad :
       {"", "70a5f2a6a21b970a60d531ca23ef20336a0058f", "70a5f2a6a21b970a60d531ca23ef20336a0058ff0",
        "70a5f2a6a21b970a60d531ca23ef20336a0058fz"}) {
    EXPECT_FALSE(ParseSha1(bad)) << '"' << bad << '"';
  }
}

TEST(ListValuesTest, TextsAreValidUtf8WithoutControlCharacters) {
  const struct {
    // A std::string and not a char pointer, so that the case with a NUL inside keeps its full
    // length. Some literals are split after an escape because \x takes every hexadecimal digit
    // that follows: "\x7Fb" would be one escape.
    std::string text;
    std::string clean;
  } cases[] = {
      {"Return to Haunted House", "Return to Haunted House"},
      {"  Pok\xC3\xA9mon \xE2\x80\x93 Blue\t", "Pok\xC3\xA9mon \xE2\x80\x93 Blue"},
      {"line\none\r\ttwo", "line one  two"},
      {"caf\xE9", "caf\xEF\xBF\xBD"},      // Latin-1, not UTF-8
      {"a\x1B[2Jb", "a\xEF\xBF\xBD[2Jb"},  // an escape sequence
      {"a\xC2\x9B"
       "1mb",
       "a\xEF\xBF\xBD"
       "1mb"},  // C1's CSI
      {"a\x7F"
       "b",
       "a\xEF\xBF\xBD"
       "b"},                                                     // DEL
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong '/'
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"cut \xE2\x80", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},          // a sequence cut short
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                  // beyond the BMP
      {std::string("nul\0in", 6), "nul\xEF\xBF\xBDin"},
  };
  // Tab, line feed and carriage return become one space each, and blanks at the ends go. Another
  // control character becomes one U+FFFD, even C1's two-byte form, while malformed UTF-8 gives one
  // for each bad byte, so ED A0 80 gives three.
  for (const auto& c : cases) EXPECT_EQ(CleanText(c.text), c.clean) << c.text;
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::romlists
