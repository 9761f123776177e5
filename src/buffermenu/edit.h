// The cell editor: the buffer from an entered address, eight cells a line, each byte kept or
// replaced by one or two typed hex digits, or a typed text stored from the open cell on.
#pragma once

#include "state/context.h"

namespace kavor {

void EditBuffer(Context& c);

}  // namespace kavor
