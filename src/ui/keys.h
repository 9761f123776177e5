// Key input as the menus take it.
#pragma once

#include <cstdint>

#include "state/context.h"

namespace kavor {

// Upper-cases a-z; every other key stays as it is.
constexpr uint8_t UpperCase(uint8_t key) {
  return key >= 'a' && key <= 'z' ? key - 0x20 : key;
}

// Reads one key without echo, upper-cased into Key, and returns it.
inline uint8_t ReadUpperKey(Context& c) {
  c.state.Key = UpperCase(c.console.ReadKey());
  return c.state.Key;
}

}  // namespace kavor
