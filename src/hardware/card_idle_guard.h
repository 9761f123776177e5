// Leaves the card idle however the program ends while the guard lives: at an end signal
// (system/end_signals.h) and when an exception leaves the guard's scope. The idle values go
// to the card before anything else is done, in particular before the terminal is restored,
// so that the programming voltage is never left on the sockets, and in the order of the
// family the card is set up for (hardware/card_idling.h), as the shadow's latch B tells it.
#pragma once

#include "hardware/shadowing_ports.h"

namespace kavor {

class CardIdleGuard {
 public:
  // Installs the signal handlers on top of those already there, which are chained to after
  // the card is idle (the terminal's restores the terminal and ends the program by the
  // signal; without one, the signal's default action ends it). A signal that was ignored
  // stays ignored. At a signal, the idle writes go out through ports.OutFromSignal and
  // then `at_signal` runs, which must be async-signal-safe too. One guard at a time; `ports`
  // must outlive it.
  explicit CardIdleGuard(ShadowingPorts& ports, void (*at_signal)() = nullptr);
  // When an exception is leaving, the idle writes go out through ports.Out and `at_signal`
  // runs, before the handlers that were there before are put back.
  ~CardIdleGuard();
  CardIdleGuard(const CardIdleGuard&) = delete;
  CardIdleGuard& operator=(const CardIdleGuard&) = delete;

 private:
  int exceptions_at_start_;
};

}  // namespace kavor
