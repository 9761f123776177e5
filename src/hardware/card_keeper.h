// The card's keeper: a process that keeps the card safe when the program cannot, so that the
// programming voltage ends off however the program ends. StartCardKeeper forks it off the
// program at start, before the privileges are dropped; the program goes on in the process
// the shell started (its pid, job and terminal stay as they were).
//
// The keeper leaves the program's session and process group (setsid), so that a group kill
// (`timeout`, `kill -9 -PGID`, a script's `kill 0`) does not reach it, and bears a name that
// holds none of the programs' names (kKeeperName), so that `pkill -9 kavor`, `pkill -9
// programmer` or `killall -9 cardtest` end the program and leave the keeper. It blocks every
// signal it can; SIGKILL by hand is what ends it. It keeps only the port access, the
// terminal's settings as they were before the program touched the terminal, its end of a socket
// and a shared page: the latches' shadow, which tells it the family and whether the voltage
// is on, and the program's heartbeat (a count of its latch writes).
// - The program ends (any way: a signal, SIGKILL, its own quit): the keeper learns it from
//   their link's end of file, which comes only once the program can no longer run, whatever
//   its signal mask. Unless the program quit by itself with the voltage off (a normal quit
//   keeps the last latches), the keeper idles the card in the family's order and gives the
//   terminal its settings back.
// - The program holds the voltage on and writes no latch for longer than `watchdog_ms` (a
//   stalled terminal, a debugger's or tracer's stop, a stop the signal path missed, a
//   deadlock), and does not wait for the operator by design (Ports::WaitsForOperator): the
//   keeper kills it, waits until it can no longer run, idles the card, restores the terminal,
//   says so in one line on standard error and ends with kWatchdogExit.
// - The keeper killed or stopped: the program finds out before every latch write with the
//   voltage on (it waits for its child without blocking, whatever its signal mask), idles the
//   card, restores the terminal, says so in one line, and ends by SIGKILL. So no latch write
//   with the voltage on is ever made without a keeper.
#pragma once

#include <functional>
#include <memory>

#include "hardware/card_idling.h"
#include "hardware/ports.h"
#include "hardware/shadowing_ports.h"
#include "system/result.h"

namespace kavor {

inline constexpr char kKeeperName[] = "eprom-guard";
// The keeper's status after its watchdog ended the program.
inline constexpr int kWatchdogExit = 3;

struct KeeperSettings {
  const char* program;  // the program's name, for the lines on standard error
  int watchdog_ms;      // the longest the voltage may stay on without a latch write
};

// The ports the program is to use, in front of `ports`; the keeper runs in a child process
// and never returns: `release` runs in it first (to close what it must not keep). Fails
// without a keeper when the shared page, the link or the process cannot be had. One keeper
// per program. `ports` and `idling` must live as long as the program.
Result<std::unique_ptr<ShadowingPorts>> StartCardKeeper(Ports& ports, const CardIdling& idling,
                                                        const KeeperSettings& settings,
                                                        const std::function<void()>& release);

}  // namespace kavor
