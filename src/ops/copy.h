// The main menu's C command: a master EPROM copied into gangs of blank ones.
#pragma once

#include "state/context.h"

namespace kavor {

// Reads the master in socket 1 into the buffer at BufferStart (replacing CheckSum), then
// programs and verifies sockets 1 to GangSize from that image, gang after gang, until Esc.
// The range is the one in force; A blank-checks each gang first.
void CopyEprom(Context& c);

}  // namespace kavor
