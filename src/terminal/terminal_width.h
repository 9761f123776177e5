// The width of a terminal in columns, as the terminal says it now (it changes with a resize).
#pragma once

#include <optional>

namespace kavor {

// The columns of the terminal on `descriptor`; nothing where it is no terminal or does not
// say (a width of 0).
std::optional<int> TerminalColumns(int descriptor);

}  // namespace kavor
