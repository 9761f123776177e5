// The fifteen EPROM types the programmer supports, one row each: the row holds everything that
// varies by type. What varies by program family (program mode, the byte program cycle) is the
// card's family table (card/families.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kavor {

// Types that share program mode and the program pulse sequence, named after their first type.
enum class ProgramFamily { k2716, k2732, k2764, k27256, k27512, k27100 };

// A programming voltage the card can switch, in tenths of a volt.
enum class ProgramVoltage : int { k12V5 = 125, k21V = 210, k25V = 250 };

struct EpromType {
  int16_t index;               // TypeIndex, 1 to 15
  char key;                    // selection key on the type screen
  std::string_view menu_line;  // the type screen's line, naming the parts the type covers
  std::string_view name;       // TypeName, trailing blanks included
  std::string_view vpp_label;  // VppLabel: the banner's text of `voltage`
  ProgramVoltage voltage;      // the programming voltage the card switches for the type
  int32_t top;                 // EpromTop: size in bytes minus one
  int16_t base_pulse;          // BasePulse in milliseconds
  ProgramFamily family;
  uint8_t socket_layout;  // the card's SocketLayout code: how the socket is wired for the type

  constexpr int32_t size() const { return top + 1; }
};

inline constexpr int kTypeCount = 15;

// A byte of an erased EPROM, of every type: all bits 1, which programming only clears.
inline constexpr uint8_t kErased = 0xFF;

// Rows in index order: TypeCatalogue()[i] has index i + 1.
const std::array<EpromType, kTypeCount>& TypeCatalogue();

// The row of a TypeIndex, or nothing outside 1 to 15.
const EpromType* FindType(int type_index);

// The parts the type's screen line names, in its order: "2716A", "27C16" for
// "(2) = 2716A,27C16    (VPP 12.5V)". Views into the catalogue's text.
std::vector<std::string_view> PartNamesOf(const EpromType& type);

// Index of the row a type key selects, as the type screen judges it: 1 to 9 for '1' to '9',
// 10 to 15 for 'A' to 'F'; 0 when the key names no row. Upper-case keys only.
constexpr int TypeIndexForKey(uint8_t key) {
  int n = key - 0x30;
  if (n > 9) {
    n -= 7;
    if (n < 10) return 0;
  }
  if (n > 15 || n < 1) return 0;
  return n;
}

}  // namespace kavor
