/*
 * Passes each port access on to the wrapped ports and writes the ordinary ones as text lines.
 */
#include "sim/port_log.h"

#include "system/path_text.h"

namespace kavor::sim {

Result<std::unique_ptr<PortLog>> PortLog::Open(const std::filesystem::path& path, Ports& ports) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    return Failure::FromErrno("--port-log: cannot write " + Quoted(path.string()));
  }
  // The log owns the stream from here and closes it on destruction.
  return std::unique_ptr<PortLog>(new PortLog(file, ports));
}

PortLog::~PortLog() {
  std::fclose(file_);
}

uint8_t PortLog::In(uint16_t port) {
  // The port is read first because the line needs its answer.
  const uint8_t value = ports_.In(port);
  std::fprintf(file_, "in %03X %02X\n", port, value);
  return value;
}

void PortLog::Out(uint16_t port, uint8_t value) {
  std::fprintf(file_, "out %03X %02X\n", port, value);
  ports_.Out(port, value);
}

void PortLog::OutFromSignal(uint16_t port, uint8_t value) noexcept {
  ports_.OutFromSignal(port, value);
}

}  // namespace kavor::sim
