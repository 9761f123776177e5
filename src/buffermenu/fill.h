// Sets every byte of a buffer range to one typed value.
#pragma once

#include "state/context.h"

namespace kavor {

void FillBuffer(Context& c);

}  // namespace kavor
