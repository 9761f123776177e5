// The main menu's V command: comparing the EPROMs with the buffer, socket by socket.
#pragma once

#include <cstdint>

#include "ops/device_common.h"
#include "state/context.h"

namespace kavor {

// Compares EpromStart to EpromEnd of sockets 1 to GangSize with the buffer from BufferStart,
// one result row each; offers further runs until Esc. Changes neither buffer nor CheckSum.
// The card test's variant passes its prompt options.
void VerifyEprom(Context& c);
void VerifyEprom(Context& c, PromptOptions options);

// One comparison of the socket SocketNumber with the buffer from `buffer_start`: ErrorCount
// is the number of differing bytes, Valid whether there were none.
void VerifySocket(Context& c, int32_t buffer_start);

}  // namespace kavor
