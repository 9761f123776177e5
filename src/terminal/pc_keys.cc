/*
 * Settles control codes and ASCII directly and looks up only characters above 7Fh in CP437.
 */
#include "terminal/pc_keys.h"

#include "terminal/cp437.h"

namespace kavor {

namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kBackspace = 8;
constexpr char32_t kDeleteCharacter = 0x7F;

}  // namespace

std::optional<uint8_t> PcKeyForCharacter(char32_t ch) {
  if (ch == U'\n' || ch == U'\r') return kEnter;
  if (ch == kDeleteCharacter || ch == kBackspace) return kBackspace;
  if (ch == 0) return std::nullopt;
  if (ch < kDeleteCharacter) return static_cast<uint8_t>(ch);
  const std::optional<uint8_t> code = UnicodeToCp437(ch);
  // The left arrow U+2190 has the CP437 code 1Bh, which a program would read as Esc.
  if (code && (*code < 0x20 || *code == kDeleteCharacter)) return std::nullopt;
  return code;
}

}  // namespace kavor
