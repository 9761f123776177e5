// The card algorithm of the device operations, without a screen: the read of socket 1 into
// the buffer, the check of a socket or a gang against the buffer or against the erased byte,
// and the program pass with its trial and closing pulses. Each pass works on the range and
// the fields of the record (EpromStart, EpromEnd, BufferStart, GangSize), reports through a
// PassObserver and leaves the card idle, or out of program mode, when it ends.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/observer.h"
#include "state/context.h"

namespace kavor {

// A byte that has not read back after this many trial pulses stops the programming.
inline constexpr int kMaxTrialPulses = 10;

// Brings the counter of the socket with index `socket` (0 to 7) to EpromStart: BeginRead,
// SelectSocket, then StepToEpromStart.
void StartSocketRead(Context& c, int socket);
// One NextAddress per address below EpromStart, from a counter at 0; Address ends at
// EpromStart.
void StepToEpromStart(Context& c);

// How a read ended: the check sum of the second reading of each byte, and whether every
// byte of the range was read (false: a stop was requested).
struct ReadEnd {
  int32_t check_sum = 0;
  bool completed = true;
};

// Reads EpromStart to EpromEnd of socket 1 into the buffer from BufferStart: each byte is
// stored from one read of the data port and summed from a second at the same address.
ReadEnd ReadRange(Context& c, PassObserver& observer);

// Compares EpromStart to EpromEnd of the socket SocketNumber with the buffer from
// `buffer_start`, or with FFh without one (a blank check): ErrorCount is the number of bytes
// that differ, Valid whether there were none; each difference goes to the observer. False
// when a stop ended it early.
bool CheckSocket(Context& c, std::optional<int32_t> buffer_start, PassObserver& observer);

// How a gang's check ended: whether every socket passed, and whether every socket was checked.
struct GangEnd {
  bool all_ok = true;
  bool completed = true;
};

// Checks sockets 1 to GangSize in turn, each reported to the observer when done.
GangEnd CheckGang(Context& c, std::optional<int32_t> buffer_start, PassObserver& observer);

// How a program pass ended.
enum class ProgramEnd { kCompleted, kStopped, kByteFailed };

// Programs EpromStart to EpromEnd of every socket at once from the buffer at BufferStart
// (kept in BufferAddress): trial pulses until socket 1 reads the byte back, at most
// kMaxTrialPulses, then one closing pulse; FFh bytes get none. The programming voltage is on
// from the start of the pass to its end. A stop request (polled once per byte) and a byte
// that never reads back end it after the current byte.
ProgramEnd ProgramRange(Context& c, PassObserver& observer);

}  // namespace kavor
