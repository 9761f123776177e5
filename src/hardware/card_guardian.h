// A guardian process for the real card, so that the programming voltage ends off however the
// program ends, SIGKILL included. StartCardGuardian forks: the calling process becomes the
// guardian, which keeps only the card's port access and the terminal's settings as they were
// before the program touched the terminal; the program goes on in the child, on ports that
// share its shadow of latch A with the guardian.
// - The program ends by a signal (SIGKILL too): the guardian idles the card, gives the
//   terminal its settings back and ends by the same signal. The program exits by itself: the
//   guardian changes nothing and exits with its code (a normal quit keeps its last latches).
// - A signal sent to the guardian is passed on to the program. One the terminal sent to the
//   whole job (Ctrl-C, a hangup, a resize) has reached the program already and is not sent
//   twice.
// - The program stopped while the voltage is on is ended: killed, the card idled, the terminal
//   restored, and the guardian ends by SIGKILL. Stopped with the voltage off, the guardian
//   stops by the same signal, so that the shell sees the job stopped, and continues the
//   program when it is continued itself.
// - The guardian killed: the program gets SIGTERM (its parent-death signal), whose handlers
//   idle the card. The guardian stopped while the voltage is on: the program, which looks at
//   it every 20 ms (a timer's SIGURG), idles the card, restores the terminal and ends both by
//   SIGKILL.
#pragma once

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "hardware/ports.h"
#include "system/result.h"

namespace kavor {

// Where the programming voltage is switched: latch A's port and its bits that switch it on.
struct VoltageLatch {
  uint16_t port;
  uint8_t on_bits;
};

// The program's parent-death signal.
inline constexpr int kGuardianDeathSignal = SIGTERM;

// In the child: the ports the program is to use, in front of `ports`. The guardian never
// returns: `release` runs in it first (to close what it must not keep), then it guards,
// idling the card with `idle_writes` through ports.OutFromSignal. Fails without forking when
// the shared page or the process cannot be had, and in the program when its look at the
// guardian cannot be set up (the guardian then exits as the program does). One guardian per
// program.
Result<std::unique_ptr<Ports>> StartCardGuardian(Ports& ports,
                                                 std::span<const PortWrite> idle_writes,
                                                 VoltageLatch voltage,
                                                 const std::function<void()>& release);

}  // namespace kavor
