// A port write as the line "394=0F\n", made without allocating or locking, so that ports
// written from a signal handler can tell their writes with write(2) alone.
#pragma once

#include <array>
#include <cstdint>

namespace kavor::testing {

struct PortWriteText {
  static constexpr size_t kLength = 7;
  std::array<char, kLength + 1> text{};  // with a terminating NUL

  constexpr PortWriteText(uint16_t port, uint8_t value) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    text = {kDigits[(port >> 8) & 0xF],
            kDigits[(port >> 4) & 0xF],
            kDigits[port & 0xF],
            '=',
            kDigits[value >> 4],
            kDigits[value & 0xF],
            '\n',
            '\0'};
  }
  const char* c_str() const { return text.data(); }
};

}  // namespace kavor::testing
