// Ctrl-C as a stop request for a program that works without a screen: the first SIGINT only
// sets a flag that the work polls between bytes, so that it ends at a place of its choosing;
// a second SIGINT finds the handler that was there before (which ends the program at once).
#pragma once

namespace kavor {

class StopOnInterrupt {
 public:
  // Installs the handler on top of SIGINT's action, unless SIGINT is ignored. Interrupted
  // reads are not restarted, so that a program waiting for input sees the request. One at a
  // time.
  StopOnInterrupt();
  // Puts SIGINT's action back, unless the first SIGINT has already done so.
  ~StopOnInterrupt();
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

  // Whether a SIGINT has come since the handler was installed.
  static bool Requested();
};

// Ends the program by SIGINT's default action, so that its parent sees it ended by Ctrl-C.
// Standard output and error are flushed first.
[[noreturn]] void EndByInterrupt();

}  // namespace kavor
