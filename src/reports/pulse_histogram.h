// How a write took: how many bytes read back right after each trial pulse, and how many
// never did. Bytes that need no pulse (FFh) are not counted.
#pragma once

#include <array>
#include <cstdint>

namespace kavor {

// The trial pulses a byte is given at most before the write gives up on it.
inline constexpr int kMostTrialPulses = 10;

class PulseHistogram {
 public:
  // One byte that read back right after trial pulse `pulses` (1 to kMostTrialPulses).
  // Throws std::out_of_range for another count.
  void RecordTook(int pulses);
  // One byte that never read back right.
  void RecordNeverTook() { ++never_took_; }

  // How many bytes took at trial pulse `pulses` (1 to kMostTrialPulses).
  uint32_t took_at(int pulses) const;
  uint32_t never_took() const { return never_took_; }
  // Every byte counted, taken or not.
  uint32_t bytes() const;

  bool operator==(const PulseHistogram&) const = default;

 private:
  std::array<uint32_t, kMostTrialPulses> took_{};
  uint32_t never_took_ = 0;
};

}  // namespace kavor
