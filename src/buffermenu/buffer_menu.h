// Main-menu command M: a screen of its own from which the buffer is shown, edited, filled,
// and moved from or compared with the PC's memory, until Q.
#pragma once

#include "state/context.h"

namespace kavor {

void BufferMenu(Context& c);

}  // namespace kavor
