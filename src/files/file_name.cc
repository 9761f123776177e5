/*
 * Cuts the typed name first, so characters past the capacity cannot make the conversion fail.
 */
#include "files/file_name.h"

namespace kavor {

std::optional<std::string> SystemFileName(const Context& c, std::string_view typed) {
  constexpr size_t kNameLength = decltype(GlobalState::FileName)::kCapacity;
  return c.console.InKeysCharset(typed.substr(0, kNameLength));
}

}  // namespace kavor
