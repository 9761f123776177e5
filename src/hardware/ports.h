// Byte-wide I/O ports, as the card is reached.
#pragma once

#include <cstdint>

namespace kavor {

class Ports {
 public:
  virtual ~Ports() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
  // A write made from a signal handler while the program ends: it must not allocate, lock
  // or throw. Out by default; a backend whose Out may do any of these overrides it.
  virtual void OutFromSignal(uint16_t port, uint8_t value) noexcept { Out(port, value); }
  // Told before the program waits for the operator with the programming voltage on by design
  // (a measurement of the card test), and after: the keeper's watchdog then waits too.
  virtual void WaitsForOperator(bool /*waiting*/) {}
};

// One byte for one port.
struct PortWrite {
  uint16_t port;
  uint8_t value;
};

}  // namespace kavor
