// The card algorithm of the device operations, without a screen: the read of socket 1 into
// the buffer, the check of a gang against the buffer or against the erased byte, and the
// program pass with its trial and closing pulses. Each pass takes its job (engine/job.h: the
// range, the buffer start, the gang, the speed) and gives its result, reports through a
// PassObserver while it runs, and leaves the card idle, or out of program mode, when it ends.
// The engine reaches the card and the buffer only through their layers' calls: it names no
// field of the record, so that the interactive operations and the command line drive it alike.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/job.h"
#include "engine/observer.h"
#include "state/context.h"

namespace kavor {

// A byte that has not read back after this many trial pulses stops the programming.
inline constexpr int kMaxTrialPulses = 10;

// Reads the range of socket 1 into the buffer from the job's buffer start: each byte is
// stored from one read of the data port and summed from a second at the same address.
ReadResult ReadRange(Context& c, const PassJob& job, PassObserver& observer);

// Compares the range of the socket with index `socket` with the buffer from `compare_from`
// (the buffer address that goes with the range's first byte), or with FFh without one (a
// blank check); each difference goes to the observer.
SocketResult CheckSocket(Context& c, const PassJob& job, int socket,
                         std::optional<int32_t> compare_from, PassObserver& observer);

// Checks sockets 1 to the job's gang in turn, each told to the observer when checked.
CheckResult CheckGang(Context& c, const PassJob& job, std::optional<int32_t> compare_from,
                      PassObserver& observer);

// Programs the range of every socket at once from the buffer at the job's buffer start, at the
// job's speed: trial pulses until socket 1 reads the byte back, at most kMaxTrialPulses, then
// one closing pulse; FFh bytes get none. The programming voltage is on from the start of the
// pass to its end. A stop request (polled once per byte) and a byte that never reads back end
// it after the current byte.
ProgramResult ProgramRange(Context& c, const PassJob& job, PassObserver& observer);

}  // namespace kavor
