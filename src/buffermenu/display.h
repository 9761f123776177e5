// The buffer shown in pages of eight lines of 16 bytes, as hex and as characters, from an
// entered address to the end of the buffer.
#pragma once

#include "state/context.h"

namespace kavor {

void DisplayBuffer(Context& c);

}  // namespace kavor
