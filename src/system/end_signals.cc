#include "system/end_signals.h"

namespace kavor {

EndSignalActions InstallOnEndSignals(struct sigaction action) {
  sigemptyset(&action.sa_mask);
  for (const int other : kEndSignals) sigaddset(&action.sa_mask, other);
  EndSignalActions before{};
  for (size_t i = 0; i < kEndSignals.size(); ++i) {
    sigaction(kEndSignals[i], nullptr, &before[i]);
    if (ReplacedBy(before[i])) sigaction(kEndSignals[i], &action, nullptr);
  }
  return before;
}

void EndByDefaultAction(int signal_number) {
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace kavor
