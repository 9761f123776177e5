// A run's report on the output: a few lines of text, or one JSON object with --json; nothing
// with -q alone. When read's file goes to standard output (-o -), the report goes to standard
// error. In JSON every figure (address, count, mask, byte, sum, seconds) is a number, only the
// SHA-1 a string of hex digits; every key is always there, null where it does not apply.
#pragma once

#include <cstdint>
#include <string>

#include "cli/outcome.h"
#include "cli/run.h"

namespace kavor::cli {

void Report(const RunOutcome& outcome, const Request& request, Streams& io);

// "bit 5" or "bits 0 and 7" or "bits 0, 3 and 7": the bits set in `mask`.
std::string BitsText(uint8_t mask);

}  // namespace kavor::cli
