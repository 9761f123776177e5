/*
 * Answers false for an absent name without asking the disk.
 */
#include "files/file_exists.h"

namespace kavor {

bool FileExists(Context& c, const std::optional<std::string>& system_name) {
  return system_name && c.disk.Exists(*system_name);
}

}  // namespace kavor
