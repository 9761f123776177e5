/*
 * Stands in for the card by answering reads from a table and logging reads and writes in one
 * shared sequence.
 */
#include "platform/recording_ports.h"

namespace kavor {

uint8_t RecordingPorts::In(uint16_t port) {
  const auto it = answers_.find(port);
  const uint8_t value = it == answers_.end() ? 0xFF : it->second;
  Record({false, port, value});
  return value;
}

void RecordingPorts::Out(uint16_t port, uint8_t value) {
  Record({true, port, value});
}

void RecordingPorts::Record(const PortAccess& access) {
  accesses_.push_back(access);
  // The clock is fixed at construction, so times_ either stays empty or matches accesses_ index
  // for index.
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
