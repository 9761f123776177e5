#include "system/dev_mem.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace kavor {

Result<std::unique_ptr<DevMem>> DevMem::Open(const char* path) {
  // Judged by the real user's own rights first, so that a set-user-ID program shows the
  // operator no memory the operator could not read without it.
  if (access(path, R_OK) != 0) return Failure::FromErrno(std::string("cannot read ") + path);
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return Failure::FromErrno(std::string("cannot open ") + path);
  return std::unique_ptr<DevMem>(new DevMem(descriptor));
}

DevMem::~DevMem() {
  close(descriptor_);
}

uint8_t DevMem::Read(uint32_t linear) const {
  uint8_t byte = 0;
  // Only the first megabyte is ever asked for; a refused or short read leaves the zero.
  const off_t position = static_cast<off_t>(linear % PcMemory::kSize);
  if (pread(descriptor_, &byte, 1, position) != 1) return 0;
  return byte;
}

}  // namespace kavor
