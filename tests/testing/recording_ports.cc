/*
 * Passes reads, writes and operator waits on to the inner ports, if any, and logs them in order.
 * Switching recording off stops the access log but not the log of waits.
 */
#include "testing/recording_ports.h"

namespace kavor {

uint8_t RecordingPorts::In(uint16_t port) {
  if (!recording_ && answers_.empty() && inner_ != nullptr) return inner_->In(port);
  uint8_t value = inner_ != nullptr ? inner_->In(port) : 0xFF;
  if (!answers_.empty()) {
    // The inner port is read even when a fixed answer replaces its value, so whatever the read
    // does there still happens.
    if (const auto it = answers_.find(port); it != answers_.end()) value = it->second;
  }
  Record({false, port, value});
  return value;
}

void RecordingPorts::Out(uint16_t port, uint8_t value) {
  if (!recording_ && inner_ != nullptr) return inner_->Out(port, value);
  // A write is stamped before the inner ports carry it out, a read after.
  Record({true, port, value});
  if (inner_ != nullptr) inner_->Out(port, value);
}

void RecordingPorts::WaitsForOperator(bool waiting) {
  operator_waits_.push_back({waiting, accesses_.size()});
  if (inner_ != nullptr) inner_->WaitsForOperator(waiting);
}

void RecordingPorts::Record(const PortAccess& access) {
  if (!recording_) return;
  accesses_.push_back(access);
  if (clock_ != nullptr) times_.push_back(clock_->NowNs());
}

std::vector<uint8_t> RecordingPorts::WritesTo(uint16_t port) const {
  std::vector<uint8_t> values;
  for (const PortAccess& a : accesses_) {
    if (a.write && a.port == port) values.push_back(a.value);
  }
  return values;
}

}  // namespace kavor
