/*
 * Keeps one counter per trial pulse and one for bytes that never took, range-checking a pulse
 * count before it becomes an array index.
 */
#include "reports/pulse_histogram.h"

#include <stdexcept>

namespace kavor {
namespace {

// Pulse 1 is slot 0, pulse 10 slot 9.
size_t Slot(int pulses) {
  if (pulses < 1 || pulses > kMostTrialPulses) {
    throw std::out_of_range("PulseHistogram: a byte takes at trial pulse 1 to 10");
  }
  return static_cast<size_t>(pulses - 1);
}

}  // namespace

void PulseHistogram::RecordTook(int pulses) {
  ++took_[Slot(pulses)];
}

uint32_t PulseHistogram::took_at(int pulses) const {
  return took_[Slot(pulses)];
}

uint32_t PulseHistogram::bytes() const {
  uint32_t count = never_took_;
  for (uint32_t n : took_) count += n;
  return count;
}

}  // namespace kavor
