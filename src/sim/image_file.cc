/*
 * Moves whole chip images through the platform file helpers.
 */
#include "sim/image_file.h"

#include <cerrno>

#include "platform/files.h"

namespace kavor::sim {

Result<std::vector<uint8_t>> ReadImageFile(const std::filesystem::path& file) {
  Result<std::vector<uint8_t>> bytes = ReadWholeFile(file.string());
  // Only ENOENT becomes an empty image; another failure, such as EACCES, reaches the caller as an
  // error.
  if (!bytes && bytes.failure().error_number == ENOENT) return std::vector<uint8_t>{};
  return bytes;
}

Status WriteImageFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  return ReplaceWholeFile(file.string(), bytes);
}

}  // namespace kavor::sim
