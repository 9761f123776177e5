// Text the operator typed, as the system's calls take it: the CP437 codes its keys became,
// in the terminal's character set again (the key decoder's mapping the other way). A file
// name is typed in CP437 and looked for in the locale's character set.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/key_decoder.h"

namespace kavor {

// `text` in `charset`: ASCII as it is, every other code as its glyph's character. None when
// the character set has no character for one of the glyphs.
std::optional<std::string> InCharset(std::string_view text, const InputCharset& charset);

}  // namespace kavor
