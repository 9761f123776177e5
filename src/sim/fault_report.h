// The card's recorded faults in words, for the bench user: one summary line per kind at
// exit, and one log line per fault as it happens.
#pragma once

#include <string>
#include <vector>

#include "sim/sim_card.h"

namespace kavor::sim {

// What a kind of fault is, in a few words.
std::string_view FaultText(FaultKind kind);

// One line per kind that happened, e.g. "card fault: a DataInPort read before the data
// settled: 12 times, socket 1, first at 0.002457 s (27101)"; none when nothing happened.
std::vector<std::string> FaultSummary(const SimCard& card);

// One line per bench socket whose image file was written in the run, e.g.
// "socket 2: written to 'chips/socket2.bin'".
std::vector<std::string> WrittenLines(const SimCard& card);

// One line for one fault: its bus time, the kind, the socket and chip, the port access
// and the latch values after it.
std::string FaultLogLine(const Fault& fault);

}  // namespace kavor::sim
