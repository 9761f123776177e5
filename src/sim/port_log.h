// The bench's --port-log FILE: every port access of the program, in order, one line each:
// "out 392 3B" or "in 390 6F" (the port and the byte in hexadecimal). The same record comes
// from a -sim program and from a real program in the port trap, so that the two can be
// compared line for line. In a -sim program the writes from a signal handler go to the card
// unrecorded (a stream cannot be written there); in the trap every access is an ordinary one.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

#include "hardware/ports.h"
#include "system/result.h"

namespace kavor::sim {

class PortLog : public Ports {
 public:
  // Creates (or empties) `path`; the accesses go on to `ports`, which must outlive the log.
  static Result<std::unique_ptr<PortLog>> Open(const std::filesystem::path& path, Ports& ports);
  // Writes what is still buffered.
  ~PortLog() override;
  PortLog(const PortLog&) = delete;
  PortLog& operator=(const PortLog&) = delete;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  void OutFromSignal(uint16_t port, uint8_t value) noexcept override;

 private:
  PortLog(std::FILE* file, Ports& ports) : file_(file), ports_(ports) {}

  std::FILE* file_;
  Ports& ports_;
};

}  // namespace kavor::sim
