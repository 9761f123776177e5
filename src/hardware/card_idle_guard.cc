#include "hardware/card_idle_guard.h"

#include <atomic>
#include <exception>
#include <stdexcept>

#include "system/end_signals.h"

namespace kavor {

namespace {

// What the handler needs, set up before the handlers are installed: plain data only, read
// from the handler without a lock.
ShadowingPorts* g_ports = nullptr;
void (*g_at_signal)() = nullptr;
EndSignalActions g_previous{};
std::atomic<bool> g_guarding{false};

void IdleFromSignal() {
  g_ports->IdleFromSignal();
  if (g_at_signal != nullptr) g_at_signal();
}

void OnEndSignal(int signal_number, siginfo_t* info, void* context) {
  // The card first, once, even if a second end signal interrupts the chain below.
  if (g_guarding.exchange(false)) IdleFromSignal();
  RunPreviousAction(g_previous[signal_number], signal_number, info, context);
}

}  // namespace

CardIdleGuard::CardIdleGuard(ShadowingPorts& ports, void (*at_signal)())
    : exceptions_at_start_(std::uncaught_exceptions()) {
  if (g_guarding.load()) throw std::logic_error("a card idle guard is already installed");
  g_ports = &ports;
  g_at_signal = at_signal;
  g_guarding = true;
  // Another end signal waits until the card is idle.
  struct sigaction action {};
  action.sa_sigaction = OnEndSignal;
  action.sa_flags = SA_SIGINFO;
  g_previous = InstallOnEndSignals(action);
}

CardIdleGuard::~CardIdleGuard() {
  // The card is idled while the handlers are still in place: an end signal arriving in the
  // middle idles it all the same before the program ends.
  if (g_guarding.load() && std::uncaught_exceptions() > exceptions_at_start_) {
    const IdleOrder order = g_ports->idling().OrderFor(g_ports->shadow().latch_b.load());
    for (const PortWrite& write : order) {
      try {
        g_ports->Out(write.port, write.value);
      } catch (...) {
        // The program is ending on an exception already; the other writes still go out.
      }
    }
    // A lost terminal ends the program on an exception and a SIGHUP together: the hangup
    // may end it before its own end, so this is the last sure moment.
    if (g_at_signal != nullptr) g_at_signal();
  }
  g_guarding = false;
  RestoreEndSignals(g_previous);
}

}  // namespace kavor
