// Byte-wide I/O ports, as the card is reached.
#pragma once

#include <cstdint>

namespace kavor {

class Ports {
 public:
  virtual ~Ports() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

}  // namespace kavor
