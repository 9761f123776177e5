/*
 * Forwards port writes to the wrapped ports, recording latch values and counting beats on the way;
 * normal and signal writes share one routine.
 */
#include "hardware/shadowing_ports.h"

#include <utility>

namespace kavor {

ShadowingPorts::ShadowingPorts(Ports& ports, const CardIdling& idling, CardShadow& shadow,
                               std::function<void()> before_voltage_write)
    : ports_(ports),
      idling_(idling),
      shadow_(shadow),
      before_voltage_write_(std::move(before_voltage_write)) {}

template <typename Write>
void ShadowingPorts::Shadowed(uint16_t port, uint8_t value, Write write) {
  if (!idling_.IsLatch(port)) return write(port, value);
  // Relaxed order and wrapping do no harm, as the keeper only looks for a changed count.
  shadow_.beats.fetch_add(1, std::memory_order_relaxed);
  if (port == idling_.latch_a_port) {
    const bool on = idling_.VoltageOn(value);
    if (on) shadow_.latch_a = value;
    write(port, value);
    if (!on) shadow_.latch_a = value;
    return;
  }
  write(port, value);
  (port == idling_.latch_b_port ? shadow_.latch_b : shadow_.latch_c) = value;
}

void ShadowingPorts::Out(uint16_t port, uint8_t value) {
  // Switching off is checked too, since the shadow still says on at this point.
  if (before_voltage_write_ && idling_.IsLatch(port) &&
      (VoltageOn() || (port == idling_.latch_a_port && idling_.VoltageOn(value)))) {
    before_voltage_write_();
  }
  Shadowed(port, value, [this](uint16_t p, uint8_t v) { ports_.Out(p, v); });
}

// Skips the voltage check, which itself idles the card through here when the keeper is gone and
// would otherwise recurse.
void ShadowingPorts::OutFromSignal(uint16_t port, uint8_t value) noexcept {
  Shadowed(port, value, [this](uint16_t p, uint8_t v) { ports_.OutFromSignal(p, v); });
}

void ShadowingPorts::IdleFromSignal() noexcept {
  // The order is picked once, before the idle writes can change latch B's shadow.
  WriteIdleFromSignal(*this, idling_.OrderFor(shadow_.latch_b.load()));
}

}  // namespace kavor
