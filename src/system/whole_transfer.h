// One read or write repeated until a whole block has moved: each call moves part of what is
// left, a call a signal interrupted is made again, and a call that moves nothing ends the
// transfer (the file's end; for a write, a full disk). Async-signal-safe where the call is.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

namespace kavor {

struct Transfer {
  size_t done;  // the bytes moved
  int error;    // 0, or the errno of the call that failed
};

// `move(done)` moves bytes from offset `done` of a block of `size` bytes and returns what
// read(2) or write(2) returns.
template <typename Move>
Transfer WholeTransfer(size_t size, Move move) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = move(done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return {done, errno};
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return {done, 0};
}

}  // namespace kavor
