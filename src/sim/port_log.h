// The bench's --port-log FILE: every port access of the program, in order, one line each:
// "out 392 3B" or "in 390 6F" (the port and the byte in hexadecimal). The same record comes
// from a -sim program and from a real program in the port trap, so that the two can be
// compared line for line. The lines are made by hand into a buffer of the log's own and
// written with write(2) when it fills, at the end, and at once for each write of the signal
// path: whatever ends the program (but SIGKILL), the file holds every access up to the last,
// the idle writes of an end signal included. An access holds the sent end signals until it
// is done, so the signal path never finds a line half made.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "hardware/ports.h"
#include "system/byte_file.h"
#include "system/result.h"

namespace kavor::sim {

class PortLog : public Ports {
 public:
  // Creates (or empties) `path`, a plain file; the accesses go on to `ports`, which must
  // outlive the log.
  static Result<std::unique_ptr<PortLog>> Open(const std::filesystem::path& path, Ports& ports);
  // Writes what is still buffered.
  ~PortLog() override;
  PortLog(const PortLog&) = delete;
  PortLog& operator=(const PortLog&) = delete;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  // Async-signal-safe: the line, and every line before it, is in the file when it returns.
  void OutFromSignal(uint16_t port, uint8_t value) noexcept override;

 private:
  static constexpr size_t kLineMax = 16;

  PortLog(ByteFile file, Ports& ports) : file_(std::move(file)), ports_(ports) {}
  void Add(bool write, uint16_t port, uint8_t value) noexcept;
  void Flush() noexcept;

  ByteFile file_;
  Ports& ports_;
  int64_t written_ = 0;  // how much of the file holds lines
  std::array<char, 64 * 1024> buffer_;
  size_t length_ = 0;  // the whole lines in the buffer
};

}  // namespace kavor::sim
