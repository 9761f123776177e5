// Output to a terminal that the program never waits on: what the terminal does not take at
// once stays queued and goes out on later calls. A terminal that is no longer read (a link
// that dropped, a stopped terminal emulator) then holds back only its own screen, never the
// card's loop. A frame (a screen's update, a progress line) stands for every frame before
// it: while the terminal is behind, only the newest one waits, and a frame already begun is
// always sent to its end first, so that what the terminal shows is never garbled.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "system/result.h"

namespace kavor {

class TerminalOutput {
 public:
  // Writes on `descriptor`, which it owns from now on and puts into non-blocking mode;
  // where `waits`, it leaves its mode as it is (a descriptor the shell shares).
  explicit TerminalOutput(int descriptor, bool waits = false);
  ~TerminalOutput();
  TerminalOutput(const TerminalOutput&) = delete;
  TerminalOutput& operator=(const TerminalOutput&) = delete;

  // The terminal of `descriptor` opened afresh for writing: an open file description of its
  // own, so that its non-blocking mode is not the one the shell shares. Where the terminal
  // cannot be opened again (a device its user may not open), a copy of `descriptor` that
  // waits for the terminal as a plain write does. Fails when `descriptor` is no terminal.
  static Result<std::unique_ptr<TerminalOutput>> OpenTerminalOf(int descriptor);

  // `bytes` after everything queued: every one of them reaches the terminal.
  void Write(std::string_view bytes);
  // A frame in place of the one queued and not yet begun (if any); a frame already begun is
  // sent to its end first.
  void Offer(std::string_view frame);
  // Forgets the frame queued and not yet begun; what has begun still goes.
  void DropQueuedFrame();

  // Sends what the terminal takes now, without waiting. Whether nothing is left to send.
  bool Send();
  bool Idle() const { return sent_ == sending_.size() && !queued_frame_; }

  // Sends everything, waiting for the terminal as long as it goes on taking bytes; where it
  // takes none for `patience_ms` (never, without it), what is left is given up. Whether
  // everything went: nothing given up, no write failed.
  bool Finish(std::optional<int> patience_ms = std::nullopt);

  // The descriptor written on, to wait until the terminal takes more (poll's POLLOUT).
  int descriptor() const { return descriptor_; }
  // The error number of a failed write (the terminal went away, say), whose bytes and every
  // byte after them were then given up; 0 while none failed.
  int error_number() const { return error_number_; }

 private:
  void GiveUp();

  int descriptor_;
  std::string sending_;  // the bytes begun: they all go, the first `sent_` are out
  size_t sent_ = 0;
  std::optional<std::string> queued_frame_;
  int error_number_ = 0;
  int failed_writes_ = 0;  // and the waits given up
};

}  // namespace kavor
