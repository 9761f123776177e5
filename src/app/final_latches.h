// The bench's --final-latches FILE: the latch values the card was left with, one line
// "A=0F B=FF C=FF", written when the program ends, at a signal too. It uses only calls that
// are safe in a signal handler: no allocation, no formatting library, no buffered stream.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

namespace kavor::app {

// False when the file could not be written.
inline bool WriteFinalLatches(const char* path, uint8_t a, uint8_t b, uint8_t c) noexcept {
  constexpr char kDigits[] = "0123456789ABCDEF";
  char line[] = "A=00 B=00 C=00\n";
  const uint8_t values[] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    line[i * 5 + 2] = kDigits[values[i] >> 4];
    line[i * 5 + 3] = kDigits[values[i] & 0xF];
  }
  // O_NONBLOCK: a FIFO put in its place is refused at once instead of waited on.
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) return false;
  const bool written = write(fd, line, sizeof line - 1) == static_cast<ssize_t>(sizeof line - 1);
  return close(fd) == 0 && written;
}

}  // namespace kavor::app
