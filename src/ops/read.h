// The main menu's R command: reading the EPROM in socket 1 into the buffer.
#pragma once

#include "ops/device_common.h"
#include "state/context.h"

namespace kavor {

// Reads EpromStart to EpromEnd of socket 1 into the buffer from BufferStart and sets
// CheckSum; offers further reads until Esc. The card test's variant passes its prompt options.
void ReadEprom(Context& c);
void ReadEprom(Context& c, PromptOptions options);

// One read with its screen lines: each byte is stored from one read of the data port and
// summed from a second; CheckSum and the panel's check sum field get the sum.
void ReadPass(Context& c);

}  // namespace kavor
