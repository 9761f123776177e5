// The signals that end a program from outside (INT, TERM, HUP, QUIT), as both the terminal's
// and the card's handlers take them.
#pragma once

#include <signal.h>

#include <array>

namespace kavor {

inline constexpr std::array<int, 4> kEndSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

using EndSignalActions = std::array<struct sigaction, kEndSignals.size()>;

// Puts `action` on every end signal but those ignored (as under nohup), which stay ignored;
// while it runs, the other end signals wait. The actions they had before, by kEndSignals.
EndSignalActions InstallOnEndSignals(struct sigaction action);

// Whether InstallOnEndSignals replaced the signal's action `before`.
inline bool ReplacedBy(const struct sigaction& before) {
  return before.sa_handler != SIG_IGN;
}

// Ends the program by the signal's default action once the handler calling it returns, so
// that the caller sees how the program ended.
void EndByDefaultAction(int signal_number);

}  // namespace kavor
