// Code page 437, the PC's character set, and Unicode: what each of the 256 screen
// characters looks like, and which screen character a typed Unicode character is.
#pragma once

#include <cstdint>
#include <optional>

namespace kavor {

// The glyph of a CP437 character. Codes 1 to 31 and 127 are their PC glyphs (smileys,
// arrows, the house), code 0 shows as a blank.
char32_t Cp437ToUnicode(uint8_t code);

// The CP437 code (1 to 255) whose glyph is `ch`, if there is one.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);

// An ASCII character that stands in for a CP437 character where a terminal's character set
// lacks its glyph: lines as | and -, corners and crossings as +, shades and blocks as #,
// any other character as ?. ASCII stands for itself.
char Cp437AsciiStandIn(uint8_t code);

}  // namespace kavor
