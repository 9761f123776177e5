// The simulated chip a catalogue type names: the first part of its type screen line, as an
// operator would pick it off the shelf for that line.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sim/chip.h"
#include "types/catalogue.h"

namespace kavor::testing {

// "2716A" for "(2) = 2716A,27C16    (VPP 12.5V)".
inline std::string_view FirstPartOf(const EpromType& type) {
  std::string_view line = type.menu_line.substr(type.menu_line.find('=') + 2);
  return line.substr(0, line.find_first_of(", *"));
}

inline sim::Chip ChipOfType(int type_index, uint64_t seed = 0) {
  const EpromType* type = FindType(type_index);
  if (type == nullptr) throw std::invalid_argument("no type " + std::to_string(type_index));
  return sim::Chip(FirstPartOf(*type), seed);
}

}  // namespace kavor::testing
