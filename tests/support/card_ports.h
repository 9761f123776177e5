// The card's ports and the millisecond as the tests name them, once for every test program
// (the test programs' files are compiled together, so a name may be defined only once).
#pragma once

#include <cstdint>

namespace kavor::card_ports {

inline constexpr uint16_t kDataIn = 0x390, kDataOut = 0x392;
inline constexpr uint16_t kA = 0x394, kB = 0x396, kC = 0x398;
inline constexpr uint16_t kControlPortA = kA;
inline constexpr int64_t kMs = 1'000'000;

}  // namespace kavor::card_ports
