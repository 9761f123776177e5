// What Write and Copy share: programming the gang from the buffer and verifying each socket
// against it, and the blank check that their A answer runs first.
#pragma once

#include "engine/passes.h"
#include "state/context.h"

namespace kavor {

// The blank check of A: sockets 1 to GangSize, one result row each. When all are blank the
// message rows are cleared and the result is true; otherwise the rows stay and nothing is
// programmed.
bool AutoBlankCheck(Context& c);

// Programs EpromStart to EpromEnd of every socket at once from the buffer at BufferStart
// (kept in BufferAddress): trial pulses until socket 1 reads the byte back, at most ten, then
// one closing pulse; FFh bytes get none. The programming voltage is on from the start of the
// pass to its end; Esc (polled once per byte, other keys swallowed) and a byte that never
// reads back stop it after the current byte.
void ProgramPass(Context& c);

// Compares sockets 1 to GangSize with the buffer from BufferAddress, one result row each.
void VerifyProgrammed(Context& c);

// The program pass, the verify pass, and the message row 19 cleared.
void ProgramAndVerify(Context& c);

}  // namespace kavor
