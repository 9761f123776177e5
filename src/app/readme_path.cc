// The README that --help names, decided at run time from where the program itself is.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "app/program_info.h"
#include "app/readme_paths.h"

namespace kavor::app {

std::string ReadmePath() {
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return kInstalledReadme;
  const std::string_view program(buffer, static_cast<size_t>(length));
  const std::string_view tree = kBuildTree;
  if (program.size() > tree.size() && program.starts_with(tree) && program[tree.size()] == '/') {
    return kSourceReadme;
  }
  // Installed: the README of the same installation, wherever its prefix is; a program copied
  // away from it names the configured one.
  const std::filesystem::path beside =
      (std::filesystem::path(program).parent_path() / kReadmeFromPrograms).lexically_normal();
  std::error_code error;
  if (std::filesystem::is_regular_file(beside, error)) return beside.string();
  return kInstalledReadme;
}

}  // namespace kavor::app
