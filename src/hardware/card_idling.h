// How the card is left idle when a program ends other than by its own quit, whoever does it
// (the signal path, the keeper, the command line's end of run): one write per latch, in an
// order that depends on the program family the card is set up for. Latch B's socket layout
// code (its low four bits) tells the family, so the order is looked up by it. Plain data,
// read by signal handlers and by the keeper.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "hardware/ports.h"

namespace kavor {

inline constexpr size_t kIdleWriteCount = 3;
using IdleOrder = std::array<PortWrite, kIdleWriteCount>;

struct CardIdling {
  uint16_t latch_a_port = 0;
  uint16_t latch_b_port = 0;
  uint16_t latch_c_port = 0;
  uint8_t voltage_bits = 0;            // latch A's bits that put the programming voltage on
  std::array<IdleOrder, 16> orders{};  // by latch B's socket layout code

  const IdleOrder& OrderFor(uint8_t latch_b) const { return orders[latch_b & 0x0F]; }
  bool VoltageOn(uint8_t latch_a) const { return (latch_a & voltage_bits) != 0; }
  bool IsLatch(uint16_t port) const {
    return port == latch_a_port || port == latch_b_port || port == latch_c_port;
  }
};

// The idle writes of `order` through ports.OutFromSignal, safe in a signal handler.
inline void WriteIdleFromSignal(Ports& ports, const IdleOrder& order) noexcept {
  for (const PortWrite& write : order) ports.OutFromSignal(write.port, write.value);
}

}  // namespace kavor
