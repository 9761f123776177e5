// What a pass of the engine tells while it runs, and how it is asked to stop. Every hook does
// nothing by default: a face overrides those it shows.
#pragma once

#include <cstdint>

#include "engine/job.h"

namespace kavor {

class PassObserver {
 public:
  virtual ~PassObserver() = default;

  // Polled once per byte, before it: true makes that byte the pass's last.
  virtual bool StopRequested() { return false; }
  // Before each byte of a pass, with the byte's EPROM address: the pass's progress.
  virtual void OnByte(int32_t /*address*/) {}
  // A byte of a checked socket (index 0 to 3) that is not the byte expected there.
  virtual void OnDifference(int /*socket*/, int32_t /*address*/, uint8_t /*expected*/,
                            uint8_t /*read*/) {}
  // A socket checked over the whole range, and how.
  virtual void OnSocketChecked(const SocketResult& /*socket*/) {}
  // The program pass has the voltage on and the counter at the range's first address, before
  // its first byte.
  virtual void OnProgrammingStarted() {}
  // A byte other than FFh was pulsed: the trial pulses it had (1 to kMaxTrialPulses), and
  // whether socket 1 read it back.
  virtual void OnByteProgrammed(int32_t /*address*/, int /*trial_pulses*/, bool /*took*/) {}
};

}  // namespace kavor
