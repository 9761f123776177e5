// What one run of a chip command found: per socket the bytes that differ from what was
// expected, the programming's pulses, the read's bytes; from these the reports are made.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/identification.h"
#include "cli/request.h"
#include "engine/passes.h"
#include "reports/comparison.h"
#include "reports/majority.h"
#include "reports/pulse_histogram.h"

namespace kavor::cli {

static_assert(kMaxTrialPulses == kMostTrialPulses, "the engine and the histogram agree");

struct SocketOutcome {
  int socket = 1;        // 1 to 4
  bool checked = false;  // the whole range was compared
  SocketComparison comparison;

  bool ok() const { return checked && comparison.ok(); }
};

struct ProgramOutcome {
  ProgramEnd end = ProgramEnd::kCompleted;
  PulseHistogram histogram;
  std::vector<int32_t> never_took;  // the addresses
  int64_t bytes = 0;                // to program in the range: those other than FFh
  double seconds = 0;               // on the card's clock
};

struct ReadOutcome {
  int reads = 1;
  std::vector<uint8_t> bytes;  // the range; with --repeat each bit's majority
  std::vector<UnstableByte> changed;
  bool completed = true;
};

struct RunOutcome {
  Command command = Command::kRead;
  std::string type;  // the catalogue's name
  AddressRange range;
  std::vector<SocketOutcome> blank;  // blank's check, or write's before programming
  std::optional<ProgramOutcome> program;
  std::vector<SocketOutcome> verify;  // verify's check, or write's after programming
  std::optional<ReadOutcome> read;
  bool stopped = false;                // a stop request ended it
  std::string stopped_in;              // then: the pass it ended ("programming")
  int32_t stopped_at = 0;              // and the first address of that pass not done
  std::optional<std::string> failure;  // the file or the card failed (exit status 3)
  std::optional<uint64_t> file_bytes;  // verify, write: the bytes of the range the file gives
  // read --identify, identify -t: the read against the lists of known ROMs (none where the
  // read was cut short)
  std::shared_ptr<const LoadedLists> lists;
  std::optional<Identified> identified;

  // Whether the read was found in the lists of known ROMs (read --identify, identify -t).
  bool found() const { return identified && !identified->shown.empty(); }
  // Whether every socket is ok: blank, equal to the file, every byte taken, a steady read;
  // for identify, a ROM of the lists found too.
  bool ok() const;
  // The sockets the report is about: verify's, else blank's.
  const std::vector<SocketOutcome>& sockets() const { return verify.empty() ? blank : verify; }
};

}  // namespace kavor::cli
