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

inline sim::Chip ChipOfType(int type_index, uint64_t seed = 0) {
  const EpromType* type = FindType(type_index);
  if (type == nullptr) throw std::invalid_argument("no type " + std::to_string(type_index));
  return sim::Chip(PartNamesOf(*type).front(), seed);
}

}  // namespace kavor::testing
