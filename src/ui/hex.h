// Hex text: the one format numbers are shown in, and the entry they are typed through.
#pragma once

#include <cstdint>
#include <string>

#include "state/context.h"
#include "state/hex_digits.h"

namespace kavor {

// Exactly five characters: the significant upper-case digits, left-aligned, blank-padded.
std::string FormatHex(int32_t value);
// The value at the cursor with at least four digits.
void WriteHex4(Context& c, int32_t value);
// The value at the cursor with at least `digits` (1 to 5) digits: a zero for each blank
// among FormatHex's first `digits` characters, then FormatHex.
void WriteHexPadded(Context& c, int32_t value, int digits);
// Parses HexLine; sets Valid. On failure: two bells and a line end, result unchanged (0).
int32_t ParseHex(Context& c);
// An 8-column entry field at the cursor, asked again until the text parses.
int32_t ReadHex(Context& c);
// Judges Key as one hex digit: Valid, and Counter = its value; a bell when invalid.
void HexDigitKey(Context& c);
// Clears from the cursor to the bottom of the screen, row 25 excepted; cursor unchanged.
void ClearToBottom(Context& c);

}  // namespace kavor
