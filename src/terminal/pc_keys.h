// Typed characters in the PC keyboard's convention, as the programs read keys.
#pragma once

#include <cstdint>
#include <optional>

namespace kavor {

// The key code a PC delivered for a typed character: Enter (line feed or carriage return)
// is 13, Backspace (8 or DEL) is 8, ASCII and other control codes are themselves, and any
// other character is its CP437 code. A character without a PC key gives nothing: NUL,
// characters CP437 lacks, and the glyphs of the control codes and of DEL (so that a typed
// arrow glyph never acts as Esc or Enter).
std::optional<uint8_t> PcKeyForCharacter(char32_t ch);

}  // namespace kavor
