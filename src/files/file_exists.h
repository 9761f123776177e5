// Whether a file of the typed name is there: existence only, whether or not it may be read
// or written.
#pragma once

#include <string_view>

#include "state/context.h"

namespace kavor {

// Looks for the file named by the first 20 characters of `name` (file_name.h), relative to
// the working directory. A name the character set cannot hold is no file's.
bool FileExists(Context& c, std::string_view name);

}  // namespace kavor
