// The program pulses a card's trace shows, for tests of their lengths: each from the write
// that turns the card's data drive on to the one that turns it off, less the bus cycles of
// the port accesses in that span, so that what is left is the wait the pulse asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/card_map.h"
#include "sim/sim_card.h"

namespace kavor::testing {

inline std::vector<int64_t> PulseLengthsNs(const std::vector<sim::TraceEntry>& trace) {
  std::vector<int64_t> lengths;
  int64_t on = -1;
  int64_t accesses = 0;
  for (const sim::TraceEntry& e : trace) {
    if (on >= 0) ++accesses;
    if (!e.write || e.port != sim::kLatchBPort) continue;
    if ((e.value & sim::kDriveBit) == 0 && on < 0) {
      on = e.time_ns;
      accesses = 0;
    } else if ((e.value & sim::kDriveBit) != 0 && on >= 0) {
      lengths.push_back(e.time_ns - on - accesses * sim::kIoCycleNs);
      on = -1;
    }
  }
  return lengths;
}

}  // namespace kavor::testing
