// The main menu's W command: programming the gang from the buffer.
#pragma once

#include "state/context.h"

namespace kavor {

// Programs EpromStart to EpromEnd of sockets 1 to GangSize from the buffer at BufferStart and
// verifies each socket; A blank-checks the gang first, S sets the range. Offers further runs
// until Esc.
void WriteEprom(Context& c);

}  // namespace kavor
