// Main-menu command L: a raw file loaded into the buffer from a typed buffer address, which
// becomes BufferStart, with a new CheckSum. The file is read whole before the buffer
// changes, so a load that fails leaves the buffer and CheckSum as they were.
#pragma once

#include "state/context.h"

namespace kavor {

void LoadFile(Context& c);

}  // namespace kavor
