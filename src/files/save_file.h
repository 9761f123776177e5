// Main-menu command S: a typed range of the buffer saved to a raw file, created or
// replaced. The bytes go to a new file that takes the old one's place only once written
// in full, so a save that fails leaves the file it was to replace as it was.
#pragma once

#include "state/context.h"

namespace kavor {

void SaveFile(Context& c);

}  // namespace kavor
