// The names the command line takes for a type: each name the type screen shows on the type's
// line (2716A, 27C16), in either case, or the type's key (1 to 9, A to F).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavor::cli {

// The names on a type's line of the type screen.
std::vector<std::string> NamesOfType(int type_index);
// The key of the type a name or key names.
std::optional<char> TypeKeyOf(const std::string& name);
// The last address of the type of a key.
int32_t TypeTopOf(char key);
// The catalogue's name of a type, without its trailing blanks.
std::string TypeNameOf(int type_index);
// A number as upper-case hex digits, at least one.
std::string HexText(int64_t value);

}  // namespace kavor::cli
