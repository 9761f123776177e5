// The progress bar of a pass on standard error when that is a terminal: bytes done, rate and
// time left, redrawn in place at most ten times a second and cleared at the pass's end. A
// redraw never waits for the terminal (terminal/terminal_output.h): while it is behind, the
// line it has begun goes out whole and then only the newest one, so that a terminal no longer
// read never holds up the card. The pass's end waits until the bar is cleared, so that the
// report after it follows on a clean line.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "terminal/terminal_output.h"

namespace kavor::cli {

class ProgressBar {
 public:
  // Draws nothing when not `shown`. Shown, draws on standard error's terminal opened afresh,
  // or where that cannot be, into `terminal`.
  ProgressBar(std::ostream& terminal, bool shown);
  // Draws through `line`.
  ProgressBar(std::ostream& terminal, std::unique_ptr<TerminalOutput> line);

  void Begin(const std::string& label, int64_t total_bytes);
  void Step(int64_t bytes_done);
  void End();

 private:
  void Draw(int64_t bytes_done);

  std::ostream& terminal_;
  std::unique_ptr<TerminalOutput> line_;  // none: the bar goes into terminal_
  bool shown_;
  std::string label_;
  int64_t total_ = 0;
  std::chrono::steady_clock::time_point start_{};
  std::chrono::steady_clock::time_point drawn_{};
  bool active_ = false;
};

}  // namespace kavor::cli
