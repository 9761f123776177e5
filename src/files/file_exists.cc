#include "files/file_exists.h"

#include <string>

namespace kavor {

bool FileExists(Context& c, std::string_view name) {
  constexpr size_t kNameLength = decltype(GlobalState::FileName)::kCapacity;
  return c.disk.Exists(std::string(name.substr(0, kNameLength)));
}

}  // namespace kavor
