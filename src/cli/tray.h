// --tray: after each run of a gang the prompt for the next (Enter: the next gang, q: stop),
// and at the end the summary of the tray: gangs, chips ok, chips failed with why. Without
// --tray it only gives the run's exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/outcome.h"
#include "cli/run.h"

namespace kavor::cli {

class Tray {
 public:
  Tray(Streams& io, const Request& request) : io_(io), request_(request) {}

  // Counts a run's chips.
  void Count(const RunOutcome& outcome);
  // The prompt: true for Enter, false for q, the end of the answers or a stop request.
  bool AskForNextGang();
  // The summary (with --tray, unless quiet or JSON) and the exit status: `forced` when
  // given, else 0 when every chip was ok and 1 when one was not.
  int Finish(std::optional<int> forced);

 private:
  Streams& io_;
  const Request& request_;
  int gangs_ = 0;
  int chips_ok_ = 0;
  std::vector<std::string> failed_;  // "gang 2 socket 3: not blank (12 bytes)"
};

// Why a socket of a run failed, in a few words; empty when it is ok.
std::string WhySocketFailed(const RunOutcome& outcome, int socket);

}  // namespace kavor::cli
