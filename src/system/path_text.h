// Paths as the messages name them, and the folder a path's file is in.
#pragma once

#include <string>

namespace kavor {

// The path in single quotes. (Built by appending: GCC 12 at -O3 warns falsely, -Wrestrict,
// on "literal" + std::string.)
inline std::string Quoted(const std::string& path) {
  std::string text(1, '\'');
  text.append(path).push_back('\'');
  return text;
}

// The folder that holds the path's last part: "." for a bare name, "/" at the root.
inline std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace kavor
