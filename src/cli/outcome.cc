/*
 * Judges a run by what its passes recorded; a pass that did not run leaves its socket list empty,
 * and an empty list counts as ok.
 */
#include "cli/outcome.h"

#include <algorithm>

namespace kavor::cli {

bool RunOutcome::ok() const {
  const auto all_ok = [](const std::vector<SocketOutcome>& sockets) {
    return std::all_of(sockets.begin(), sockets.end(),
                       [](const SocketOutcome& s) { return s.ok(); });
  };
  if (stopped || failure || !all_ok(blank) || !all_ok(verify)) return false;
  // A write that never reached programming is not ok, even with nothing else wrong.
  if (command == Command::kWrite && (!program || !program->never_took.empty())) return false;
  if (read && (!read->completed || !read->changed.empty())) return false;
  if (command == Command::kIdentify && !found()) return false;
  return true;
}

}  // namespace kavor::cli
