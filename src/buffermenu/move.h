// Copies bytes from anywhere in the PC's real-mode memory into a buffer range.
#pragma once

#include "state/context.h"

namespace kavor {

void MoveMemory(Context& c);

}  // namespace kavor
