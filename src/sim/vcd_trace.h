// The card's lines as a Value Change Dump, the text format logic analyser viewers (GTKWave,
// PulseView) read: the programming voltage (in volts) and its switch, the 6 V supply, each
// socket's chip enable, the output enable, program line and data drive (one line for all
// sockets, as on the card), the data bus and the address counter, on the card's bus time in
// nanoseconds. Only changes are written.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

#include "sim/sim_card.h"

namespace kavor::sim {

class VcdTrace {
 public:
  // Writes the header to `out`, which must outlive the trace.
  explicit VcdTrace(std::ostream& out);
  // The lines as they are from `time_ns` on (never before an earlier call's time).
  void Lines(int64_t time_ns, const CardLines& lines);

 private:
  std::ostream& out_;
  std::optional<CardLines> last_;
  int64_t last_time_ns_ = -1;
};

}  // namespace kavor::sim
