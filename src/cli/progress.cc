#include "cli/progress.h"

#include <cstdio>

namespace kavor::cli {

namespace {

constexpr int kBarWidth = 24;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kStandardError = 2;
constexpr char kClearLine[] = "\r\033[K";

std::string MinutesSeconds(double seconds) {
  const int whole = static_cast<int>(seconds + 0.5);
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", whole / 60, whole % 60);
  return text;
}

}  // namespace

ProgressBar::ProgressBar(std::ostream& terminal, bool shown) : terminal_(terminal), shown_(shown) {
  if (!shown_) return;
  if (Result<std::unique_ptr<TerminalOutput>> line =
          TerminalOutput::OpenTerminalOf(kStandardError)) {
    line_ = std::move(*line);
  }
}

ProgressBar::ProgressBar(std::ostream& terminal, std::unique_ptr<TerminalOutput> line)
    : terminal_(terminal), line_(std::move(line)), shown_(true) {}

void ProgressBar::Begin(const std::string& label, int64_t total_bytes) {
  if (!shown_) return;
  label_ = label;
  total_ = total_bytes > 0 ? total_bytes : 1;
  start_ = std::chrono::steady_clock::now();
  drawn_ = start_;
  active_ = true;
  Draw(0);
}

void ProgressBar::Step(int64_t bytes_done) {
  if (!active_) return;
  if (line_ != nullptr) line_->Send();  // a line the terminal was behind on goes on out
  const auto now = std::chrono::steady_clock::now();
  if (now - drawn_ < kRedrawEvery) return;
  drawn_ = now;
  Draw(bytes_done);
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

void ProgressBar::Draw(int64_t bytes_done) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const int filled = static_cast<int>(bytes_done * kBarWidth / total_);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(kBarWidth, '.');
  const double rate = seconds > 0 ? static_cast<double>(bytes_done) / seconds : 0;
  std::string left = "--:--";
  if (rate > 0) left = MinutesSeconds(static_cast<double>(total_ - bytes_done) / rate);
  char line[160];
  std::snprintf(line, sizeof line, "\r\033[K%s [%s] %lld/%lld bytes  %.0f B/s  %s left",
                label_.c_str(), bar.c_str(), static_cast<long long>(bytes_done),
                static_cast<long long>(total_), rate, left.c_str());
  if (line_ != nullptr) {
    line_->Offer(line);
  } else {
    terminal_ << line << std::flush;
  }
}

}  // namespace kavor::cli
