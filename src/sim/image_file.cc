#include "sim/image_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kavor::sim {

namespace {

std::string Failure(const char* what, const std::filesystem::path& file) {
  const int code = errno;
  std::string text = std::string("cannot ") + what + " " + file.string();
  if (code != 0) text += ": " + std::string(std::strerror(code));
  return text;
}

}  // namespace

bool ReadImageFile(const std::filesystem::path& file, std::vector<uint8_t>& bytes,
                   std::string& error) {
  bytes.clear();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return true;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "cannot read " + file.string() + ": not a regular file";
    return false;
  }
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = Failure("read", file);
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = Failure("read", file);
    bytes.clear();
    return false;
  }
  return true;
}

bool WriteImageFile(const std::filesystem::path& file, std::span<const uint8_t> bytes,
                    std::string& error) {
  errno = 0;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
  }
  if (!out) {
    error = Failure("write", file);
    return false;
  }
  return true;
}

}  // namespace kavor::sim
