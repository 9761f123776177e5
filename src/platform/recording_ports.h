// Ports for tests: records every access in order and answers reads from a table.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/clock.h"
#include "platform/ports.h"

namespace kavor {

struct PortAccess {
  bool write;
  uint16_t port;
  uint8_t value;
  bool operator==(const PortAccess&) const = default;
};

class RecordingPorts : public Ports {
 public:
  // With a clock, every access is stamped with its time.
  explicit RecordingPorts(Clock* clock = nullptr) : clock_(clock) {}

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  // What a read of `port` returns from now on (FFh until set).
  void Answer(uint16_t port, uint8_t value) { answers_[port] = value; }

  const std::vector<PortAccess>& accesses() const { return accesses_; }
  // The time of each access, in nanoseconds of the clock (empty without a clock).
  const std::vector<int64_t>& times() const { return times_; }
  // The values written to `port`, in order.
  std::vector<uint8_t> WritesTo(uint16_t port) const;
  void Clear() {
    accesses_.clear();
    times_.clear();
  }

 private:
  std::map<uint16_t, uint8_t> answers_;
  void Record(const PortAccess& access);

  Clock* clock_;
  std::vector<PortAccess> accesses_;
  std::vector<int64_t> times_;
};

}  // namespace kavor
