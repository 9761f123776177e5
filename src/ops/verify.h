// The main menu's V command: comparing the EPROMs with the buffer, socket by socket.
#pragma once

#include "ops/device_common.h"
#include "state/context.h"

namespace kavor {

// Compares EpromStart to EpromEnd of sockets 1 to GangSize with the buffer from BufferStart,
// one result row each; offers further runs until Esc. Changes neither buffer nor CheckSum.
// The card test's variant passes its prompt options.
void VerifyEprom(Context& c);
void VerifyEprom(Context& c, PromptOptions options);

}  // namespace kavor
