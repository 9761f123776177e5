/*
 * Draws a pass's progress line and redraws it in place. Begin starts the clock and marks the pass
 * active, Step redraws once enough time has passed, and End clears the line; Step and End do
 * nothing outside a pass. Draw measures time and width, has Line compose the text, and hands it to
 * the terminal output if there is one, else to the stream.
 */
#include "cli/progress.h"

#include <algorithm>
#include <cstdio>

#include "terminal/terminal_width.h"

namespace kavor::cli {

namespace {

constexpr int kWidestBar = 40;
constexpr int kNarrowestBar = 10;
constexpr int kAssumedColumns = 80;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kStandardError = 2;
constexpr char kClearLine[] = "\r\033[K";

// Rounds before splitting, so 59.6 s becomes 60 and prints "1:00", not "0:60". There are no hours:
// 3725 s prints "62:05".
std::string MinutesSeconds(double seconds) {
  const int whole = static_cast<int>(seconds + 0.5);
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
  return text;
}

std::chrono::steady_clock::time_point SteadyNow() {
  return std::chrono::steady_clock::now();
}

}  // namespace

ProgressBar::ProgressBar(std::ostream& terminal, bool shown)
    : terminal_(terminal),
      shown_(shown),
      columns_([] { return TerminalColumns(kStandardError); }),
      now_(SteadyNow) {
  // When not shown, no terminal is opened, and since Begin then never sets active_, Step and End
  // return at once too.
  if (!shown_) return;
  if (Result<std::unique_ptr<TerminalOutput>> line =
          TerminalOutput::OpenTerminalOf(kStandardError)) {
    line_ = std::move(*line);
  }
}

ProgressBar::ProgressBar(std::ostream& terminal, std::unique_ptr<TerminalOutput> line)
    : terminal_(terminal), line_(std::move(line)), shown_(true), now_(SteadyNow) {
  // Asked of line_, because the parameter has been moved from; it must not be null. The lambda
  // keeps the number, not this object.
  const int descriptor = line_->descriptor();
  columns_ = [descriptor] { return TerminalColumns(descriptor); };
}

ProgressBar::ProgressBar(std::ostream& terminal, ColumnsSource columns, NowSource now)
    : terminal_(terminal), shown_(true), columns_(std::move(columns)), now_(std::move(now)) {}

void ProgressBar::Begin(const std::string& label, int64_t total) {
  if (!shown_) return;
  label_ = label;
  total_ = total > 0 ? total : 1;
  start_ = now_();
  drawn_ = start_;
  active_ = true;
  Draw(0);
}

void ProgressBar::Step(int64_t done) {
  if (!active_) return;
  if (line_ != nullptr) line_->Send();  // a line the terminal was behind on goes on out
  const auto now = now_();
  if (now - drawn_ < kRedrawEvery) return;
  drawn_ = now;
  Draw(done);
}

void ProgressBar::End() {
  if (!active_) return;
  active_ = false;
  if (line_ == nullptr) {
    terminal_ << kClearLine << std::flush;
    return;
  }
  // The line begun goes out whole, the one not begun is left; the bar is cleared before the
  // report comes (the card is idle by now).
  line_->DropQueuedFrame();
  line_->Write(kClearLine);
  line_->Finish();
}

std::string ProgressBar::Line(const std::string& label, int64_t done, int64_t total, double seconds,
                              int columns) {
  total = std::max<int64_t>(total, 1);
  done = std::clamp<int64_t>(done, 0, total);
  const int room = std::max(columns, 2) - 1;
  // The average since the pass began, not the speed of the moment; while it is 0 the time left
  // shows as dashes.
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  const std::string left =
      rate > 0 ? MinutesSeconds(static_cast<double>(total - done) / rate) : "--:--";
  char figure[64];
  std::snprintf(figure, sizeof figure, " %3d%%", static_cast<int>(done * 100 / total));
  const std::string share = figure;
  std::snprintf(figure, sizeof figure, "  %lld/%lld bytes", static_cast<long long>(done),
                static_cast<long long>(total));
  const std::string counts = figure;
  std::snprintf(figure, sizeof figure, "  %.0f B/s", rate);
  const std::string speed = figure;
  const std::string time_left = "  " + left + " left";
  // The richest tail that leaves the bar its narrowest width; the bar takes what is left.
  const std::string tails[] = {share + counts + speed + time_left, share + counts + time_left,
                               share + time_left, share};
  std::string tail = tails[3];
  int bar_width = 0;
  // The 3 is the space and the two brackets round the bar. With label "read", 512 of 2048 after 2
  // s and 80 columns, the full tail has 41 characters, so 79 - 48 leaves a bar of 31, of which 7
  // are '#'. At 58 columns only 9 would be left, so the rate goes and the bar gets 18.
  for (const std::string& each : tails) {
    const int fits = room - static_cast<int>(label.size() + 3 + each.size());
    if (fits >= kNarrowestBar) {
      tail = each;
      bar_width = std::min(fits, kWidestBar);
      break;
    }
  }
  std::string line = label;
  if (bar_width > 0) {
    std::string bar(static_cast<size_t>(done * bar_width / total), '#');
    bar.resize(static_cast<size_t>(bar_width), '.');
    line += " [" + bar + "]";
  }
  line += tail;
  // Even without a bar, the label and the share can be too long for a very narrow terminal; the
  // end is then cut.
  if (static_cast<int>(line.size()) > room) line.resize(static_cast<size_t>(room));
  return line;
}

void ProgressBar::Draw(int64_t done) {
  const double seconds = std::chrono::duration<double>(now_() - start_).count();
  const int columns = columns_().value_or(kAssumedColumns);
  const std::string line = kClearLine + Line(label_, done, total_, seconds, columns);
  if (line_ != nullptr) {
    line_->Offer(line);
  } else {
    terminal_ << line << std::flush;
  }
}

}  // namespace kavor::cli
