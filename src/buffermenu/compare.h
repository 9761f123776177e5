// Lists every byte of a buffer range that differs from the PC's real-mode memory at an
// entered address, then the number of differences.
#pragma once

#include "state/context.h"

namespace kavor {

void CompareMemory(Context& c);

}  // namespace kavor
