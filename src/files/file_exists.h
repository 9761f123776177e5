// Whether a file of the typed name is there: existence only, whether or not it may be read
// or written.
#pragma once

#include <string_view>

#include "state/context.h"

namespace kavor {

// Looks for the first 20 characters of `name`, relative to the working directory.
bool FileExists(Context& c, std::string_view name);

}  // namespace kavor
