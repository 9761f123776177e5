/*
 * Adds each wait to the card's time and sleeps only when that time is well ahead of the wall
 * clock.
 */
#include "sim/bench_clock.h"

namespace kavor::sim {

void BenchClock::Wait(int64_t ns) {
  const int64_t now = wall_.NowNs();
  if (pace_starts_ == 0 || now - (pace_start_ns_ + card_ns_) > kMaxLagNs) {
    // Set back by the card's time so far, so that this wait ends ns from now.
    pace_start_ns_ = now - card_ns_;
    ++pace_starts_;
  }
  card_ns_ += ns;
  const int64_t end = pace_start_ns_ + card_ns_;
  if (end - now > kMaxLeadNs) wall_.SleepUntilNs(end);
}

}  // namespace kavor::sim
