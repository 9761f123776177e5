// Whether a file of a name as the system takes it is there: existence only, whether or not
// it may be read or written.
#pragma once

#include <optional>
#include <string>

#include "state/context.h"

namespace kavor {

// Looks for the file of `system_name` (SystemFileName's, file_name.h), relative to the
// working directory. None, a name the character set cannot hold, is no file's.
bool FileExists(Context& c, const std::optional<std::string>& system_name);

}  // namespace kavor
