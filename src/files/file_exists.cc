#include "files/file_exists.h"

#include "files/file_name.h"

namespace kavor {

bool FileExists(Context& c, std::string_view name) {
  const std::optional<std::string> system_name = SystemFileName(c, name);
  return system_name && c.disk.Exists(*system_name);
}

}  // namespace kavor
