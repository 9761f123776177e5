// Ports for the tests of the signal paths and of the keeper: each write made from a signal
// handler (OutFromSignal) is told as the line "394=0F" on a file descriptor, prefixed as
// asked, with write(2) alone, as a handler may. Writes made through Out are told the same
// way, or kept in a list instead, so that a test sees which path each write took.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hardware/ports.h"
#include "testing/port_write_text.h"

namespace kavor::testing {

class TellingPorts : public Ports {
 public:
  enum class OutWrites { kTold, kKept };

  explicit TellingPorts(int fd = STDERR_FILENO, const char* signal_prefix = "",
                        OutWrites out_writes = OutWrites::kKept)
      : fd_(fd), signal_prefix_(signal_prefix), out_writes_(out_writes) {}

  uint8_t In(uint16_t) override { return 0xFF; }
  void Out(uint16_t port, uint8_t value) override {
    if (out_writes_ == OutWrites::kKept) {
      outs.emplace_back(port, value);
    } else {
      Tell(port, value, "");
    }
  }
  void OutFromSignal(uint16_t port, uint8_t value) noexcept override {
    Tell(port, value, signal_prefix_);
  }

  // Says `text` on `fd` with write(2) alone.
  static void Say(const char* text, int fd = STDERR_FILENO) {
    [[maybe_unused]] const ssize_t n = write(fd, text, std::char_traits<char>::length(text));
  }

  std::vector<std::pair<uint16_t, uint8_t>> outs;  // the writes through Out, when kept

 private:
  void Tell(uint16_t port, uint8_t value, const char* prefix) const noexcept {
    if (*prefix != '\0') Say(prefix, fd_);
    Say(PortWriteText(port, value).c_str(), fd_);
  }

  int fd_;
  const char* signal_prefix_;
  OutWrites out_writes_;
};

}  // namespace kavor::testing
