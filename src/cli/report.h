// A run's report on the output: a few lines of text, or one JSON object with --json; nothing
// with -q alone.
#pragma once

#include "cli/outcome.h"
#include "cli/run.h"

namespace kavor::cli {

void Report(const RunOutcome& outcome, const Request& request, Streams& io);

}  // namespace kavor::cli
