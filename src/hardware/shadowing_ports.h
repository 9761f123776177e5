// The ports every program drives the card through: each latch write is kept in a shadow that
// a signal handler and the keeper (hardware/card_keeper.h) can read, and counted as a beat of
// the program's heartbeat. Latch A's shadow changes before a write that switches the
// programming voltage on and after one that switches it off, so that a reader never takes the
// voltage for off while it may be on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "hardware/card_idling.h"
#include "hardware/ports.h"

namespace kavor {

// The card's latches as the program last wrote them, and what tells the keeper that the
// program still moves. Lock-free atomics only, so that it may live in a shared page.
struct CardShadow {
  std::atomic<uint8_t> latch_a{0};
  std::atomic<uint8_t> latch_b{0xFF};
  std::atomic<uint8_t> latch_c{0xFF};
  std::atomic<uint32_t> beats{0};               // one more at every latch write
  std::atomic<bool> waits_for_operator{false};  // the voltage is held on for a measurement
};
static_assert(std::atomic<uint8_t>::is_always_lock_free);
static_assert(std::atomic<uint32_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

class ShadowingPorts : public Ports {
 public:
  // `ports` and `shadow` must outlive it. `before_voltage_write`, when given, runs before each
  // latch write that leaves the voltage on (or finds it on), outside signal handlers: the
  // keeper's check that it is still there to act.
  ShadowingPorts(Ports& ports, const CardIdling& idling, CardShadow& shadow,
                 std::function<void()> before_voltage_write = {});

  uint8_t In(uint16_t port) override { return ports_.In(port); }
  void Out(uint16_t port, uint8_t value) override;
  void OutFromSignal(uint16_t port, uint8_t value) noexcept override;
  void WaitsForOperator(bool waiting) override { shadow_.waits_for_operator = waiting; }

  const CardIdling& idling() const { return idling_; }
  const CardShadow& shadow() const { return shadow_; }
  // Whether the voltage is on, as the shadow says.
  bool VoltageOn() const { return idling_.VoltageOn(shadow_.latch_a.load()); }

  // The writes of the family's idle order, for the latches as they are now, through
  // OutFromSignal (safe in a signal handler).
  virtual void IdleFromSignal() noexcept;

 protected:
  void SetBeforeVoltageWrite(std::function<void()> check) {
    before_voltage_write_ = std::move(check);
  }

 private:
  template <typename Write>
  void Shadowed(uint16_t port, uint8_t value, Write write);

  Ports& ports_;
  const CardIdling& idling_;
  CardShadow& shadow_;
  std::function<void()> before_voltage_write_;
};

}  // namespace kavor
