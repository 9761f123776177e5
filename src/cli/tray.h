// --tray: after each run of a gang the prompt for the next (Enter: the next gang, q: stop),
// and at the end the summary of the tray: gangs, chips ok, chips failed with why (in text, or
// with --json one JSON object after those of the gangs). Without --tray it only gives the
// run's exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/outcome.h"
#include "cli/run.h"

namespace kavor::cli {

// A chip of the tray that failed, and why in a few words ("not blank (12 bytes)").
struct FailedChip {
  int gang = 1;
  int socket = 1;
  std::string why;
};

struct TraySummary {
  int gangs = 0;
  int chips_ok = 0;
  std::vector<FailedChip> failed;
};

class Tray {
 public:
  Tray(Streams& io, const Request& request) : io_(io), request_(request) {}

  // Counts a run's chips.
  void Count(const RunOutcome& outcome);
  // The prompt: true for Enter, false for q, the end of the answers or a stop request.
  bool AskForNextGang();
  // The summary (with --tray, unless quiet without JSON) and the exit status: `forced` when
  // given, else 0 when every chip was ok and 1 when one was not.
  int Finish(std::optional<int> forced);

 private:
  Streams& io_;
  const Request& request_;
  TraySummary summary_;
};

// The tray's summary as one JSON object, with the exit status it ends with.
void ReportTraySummary(const TraySummary& summary, int exit_code, Streams& io);

// Why a socket of a run failed, in a few words; empty when it is ok.
std::string WhySocketFailed(const RunOutcome& outcome, int socket);

}  // namespace kavor::cli
