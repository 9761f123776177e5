// The progress bar of a pass on standard error when that is a terminal: bytes done, rate and
// time left, redrawn in place at most ten times a second and cleared at the pass's end.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace kavor::cli {

class ProgressBar {
 public:
  // Draws nothing when not `shown`.
  ProgressBar(std::ostream& terminal, bool shown) : terminal_(terminal), shown_(shown) {}

  void Begin(const std::string& label, int64_t total_bytes);
  void Step(int64_t bytes_done);
  void End();

 private:
  void Draw(int64_t bytes_done);

  std::ostream& terminal_;
  bool shown_;
  std::string label_;
  int64_t total_ = 0;
  std::chrono::steady_clock::time_point start_{};
  std::chrono::steady_clock::time_point drawn_{};
  bool active_ = false;
};

}  // namespace kavor::cli
