// Ports for tests: records every access in order. Reads go to the ports it stands in front
// of (the simulated card, usually), or FFh without; a port can be made to answer a fixed value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "hardware/clock.h"
#include "hardware/ports.h"

namespace kavor {

struct PortAccess {
  bool write;
  uint16_t port;
  uint8_t value;
  bool operator==(const PortAccess&) const = default;
};

class RecordingPorts : public Ports {
 public:
  // Every access goes on to `inner` when there is one; with a clock, every access is
  // stamped with its time.
  explicit RecordingPorts(Ports* inner = nullptr, Clock* clock = nullptr)
      : inner_(inner), clock_(clock) {}

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  void WaitsForOperator(bool waiting) override;

  // What a read of `port` returns from now on, whatever the inner ports say.
  void Answer(uint16_t port, uint8_t value) { answers_[port] = value; }
  // Recording costs memory on long runs (benchmarks): it can be switched off.
  void SetRecording(bool on) { recording_ = on; }

  const std::vector<PortAccess>& accesses() const { return accesses_; }
  // What the program told of its waits for the operator, in order, each with the number of
  // accesses made before it.
  struct OperatorWait {
    bool waiting;
    size_t after_accesses;
    bool operator==(const OperatorWait&) const = default;
  };
  const std::vector<OperatorWait>& operator_waits() const { return operator_waits_; }
  // The time of each access, in nanoseconds of the clock (empty without a clock).
  const std::vector<int64_t>& times() const { return times_; }
  // The values written to `port`, in order.
  std::vector<uint8_t> WritesTo(uint16_t port) const;
  void Clear() {
    accesses_.clear();
    times_.clear();
  }

 private:
  void Record(const PortAccess& access);

  Ports* inner_;
  Clock* clock_;
  bool recording_ = true;
  std::map<uint16_t, uint8_t> answers_;
  std::vector<PortAccess> accesses_;
  std::vector<int64_t> times_;
  std::vector<OperatorWait> operator_waits_;
};

}  // namespace kavor
