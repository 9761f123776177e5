// The progress bar of a pass on standard error when that is a terminal: the work done (bytes
// checked or read over every pass, or bytes programmed), its share, rate and time left,
// redrawn in place at most ten times a second and cleared at the pass's end. Each redraw
// fits the terminal's width as it is then (a resize is followed), one column short of it so
// that the terminal never wraps the line. A redraw never waits for the terminal
// (terminal/terminal_output.h): while it is behind, the line it has begun goes out whole and
// then only the newest one, so that a terminal no longer read never holds up the card. The
// pass's end waits until the bar is cleared, so that the report after it follows on a clean
// line.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "terminal/terminal_output.h"

namespace kavor::cli {

// The columns of the terminal now; nothing where it does not say (80 are then assumed).
using ColumnsSource = std::function<std::optional<int>()>;
using NowSource = std::function<std::chrono::steady_clock::time_point()>;

class ProgressBar {
 public:
  // Draws nothing when not `shown`. Shown, draws on standard error's terminal opened afresh,
  // or where that cannot be, into `terminal`.
  ProgressBar(std::ostream& terminal, bool shown);
  // Draws through `line`, as wide as its terminal.
  ProgressBar(std::ostream& terminal, std::unique_ptr<TerminalOutput> line);
  // Draws into `terminal`, as wide as `columns` says at each redraw, on the time of `now`.
  ProgressBar(std::ostream& terminal, ColumnsSource columns, NowSource now);

  // A pass of `total` units of work (bytes).
  void Begin(const std::string& label, int64_t total);
  void Step(int64_t done);
  void End();

  // The line of `done` of `total` after `seconds`, at most `columns` - 1 characters wide:
  // the bar shrinks first, then the rate, the counts and the time left are left out.
  static std::string Line(const std::string& label, int64_t done, int64_t total, double seconds,
                          int columns);

 private:
  void Draw(int64_t done);

  std::ostream& terminal_;
  std::unique_ptr<TerminalOutput> line_;  // none: the bar goes into terminal_
  bool shown_;
  ColumnsSource columns_;
  NowSource now_;
  std::string label_;
  int64_t total_ = 0;
  std::chrono::steady_clock::time_point start_{};
  std::chrono::steady_clock::time_point drawn_{};
  bool active_ = false;
};

}  // namespace kavor::cli
