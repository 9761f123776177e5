// The name of the file a dialogue works on, as the system takes it: the typed name's first
// 20 characters, in the character set the keys came in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "state/context.h"

namespace kavor {

// None when the character set has no character for one of the name's: no file has that name.
std::optional<std::string> SystemFileName(const Context& c, std::string_view typed);

}  // namespace kavor
