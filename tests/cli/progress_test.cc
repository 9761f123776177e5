// The progress bar on a terminal that is no longer read, a pipe the test reads only at the
// pass's end: the redraws never wait, and the end sends the line begun whole, leaves the
// newer ones and clears the bar before the report. Each line fits the terminal's width at
// its redraw, and shows the share of the work done.
#include "cli/progress.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kavor::cli {
namespace {
namespace KAVOR_UNITY_ID {

TEST(ProgressBarTest, OnATerminalBehindTheLineBegunGoesWholeAndTheEndClearsIt) {
  struct Case {
    const char* what;
    int room;  // what the terminal takes of the first line before it stops reading
  };
  const Case cases[] = {{"the terminal took none of the first line", 0},
                        {"the terminal took part of the first line", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const int capacity = fcntl(ends[1], F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, c.room);
    const std::string earlier(static_cast<size_t>(capacity - c.room), 'e');
    ASSERT_EQ(write(ends[1], earlier.data(), earlier.size()), static_cast<ssize_t>(earlier.size()));
    std::ostringstream unused;
    {
      auto bar = std::make_unique<ProgressBar>(unused, std::make_unique<TerminalOutput>(ends[1]));
      bar->Begin("programming", 65536);
      // Redraws for a quarter of a second, a few of them past the redraw interval: none
      // waits for the terminal.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
      for (int64_t done = 256; std::chrono::steady_clock::now() < until; done += 256) {
        bar->Step(done % 65536);
      }
      std::string arrived;
      std::thread reader([&] {
        char chunk[4096];
        for (ssize_t count; (count = read(ends[0], chunk, sizeof chunk)) > 0;) {
          arrived.append(chunk, static_cast<size_t>(count));
        }
      });
      bar->End();
      bar.reset();  // closes the terminal: the reader sees its end
      reader.join();
      ASSERT_EQ(arrived.substr(0, earlier.size()), earlier);
      const std::string clear = "\r\033[K";
      const std::string line = arrived.substr(earlier.size());
      ASSERT_GT(line.size(), 2 * clear.size());
      EXPECT_EQ(line.substr(0, clear.size()), clear);
      EXPECT_EQ(line.substr(line.size() - clear.size()), clear);
      const std::string text = line.substr(clear.size(), line.size() - 2 * clear.size());
      EXPECT_NE(text.find("programming"), std::string::npos) << text;
      EXPECT_EQ(text.find_first_of("\r\n\033"), std::string::npos)
          << "more than the first line: " << text;
    }
    close(ends[0]);
    EXPECT_TRUE(unused.str().empty());
  }
}

// The lines drawn into `drawn`, each after its clearing sequence; the last, empty, is the
// bar cleared at the end.
std::vector<std::string> DrawnLines(const std::string& drawn) {
  const std::string clear = "\r\033[K";
  std::vector<std::string> lines;
  for (size_t at = drawn.find(clear); at != std::string::npos;) {
    const size_t next = drawn.find(clear, at + clear.size());
    lines.push_back(drawn.substr(at + clear.size(), next == std::string::npos
                                                        ? std::string::npos
                                                        : next - at - clear.size()));
    at = next;
  }
  return lines;
}

// The share of the line, "  45%" read back; -1 without one.
int ShareOf(const std::string& line) {
  const size_t percent = line.find('%');
  if (percent == std::string::npos || percent < 3) return -1;
  return std::stoi(line.substr(percent - 3, 3));
}

TEST(ProgressBarTest, EveryLineFitsTheTerminalAsWideAsItIsAtEachRedraw) {
  const std::vector<int> widths{40, 80, 132, 20, 80, 40, 132};  // resized between redraws
  const struct {
    const char* label;
    int64_t total;
  } passes[] = {
      {"blank check", 4 * 131072}, {"programming", 131071}, {"read", 99 * 131072}, {"verify", 1}};
  for (const auto& pass : passes) {
    SCOPED_TRACE(pass.label);
    size_t redraw = 0;
    auto now = std::chrono::steady_clock::time_point{};
    std::ostringstream terminal;
    ProgressBar bar(
        terminal, [&] { return std::optional<int>(widths[redraw % widths.size()]); },
        [&] { return now; });
    bar.Begin(pass.label, pass.total);
    std::vector<int> drawn_at{widths[0]};
    for (size_t step = 1; step < widths.size(); ++step) {
      redraw = step;
      now += std::chrono::milliseconds(150);  // past the redraw interval: each step draws
      bar.Step(pass.total * static_cast<int64_t>(step) / static_cast<int64_t>(widths.size()));
      drawn_at.push_back(widths[step]);
    }
    bar.End();
    const std::vector<std::string> lines = DrawnLines(terminal.str());
    ASSERT_EQ(lines.size(), drawn_at.size() + 1) << terminal.str();
    EXPECT_EQ(lines.back(), "");
    for (size_t i = 0; i < drawn_at.size(); ++i) {
      EXPECT_LT(static_cast<int>(lines[i].size()), drawn_at[i]) << lines[i];
      EXPECT_EQ(lines[i].find(pass.label), 0u) << lines[i];
      EXPECT_NE(ShareOf(lines[i]), -1) << lines[i];
    }
  }
}

TEST(ProgressBarTest, TheLineShowsTheShareOfTheWorkDoneAndTheBarFillsAsMuch) {
  const struct {
    int64_t done;
    int64_t total;
    int share;
  } rows[] = {{0, 8160, 0},      {2040, 8160, 25}, {4080, 8160, 50},   {8159, 8160, 99},
              {8160, 8160, 100}, {1, 3, 33},       {300, 3 * 100, 100}};
  for (const int columns : {40, 80, 132}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::to_string(columns) + " columns, " + std::to_string(row.done) + " of " +
                   std::to_string(row.total));
      const std::string line = ProgressBar::Line("programming", row.done, row.total, 10, columns);
      EXPECT_LT(static_cast<int>(line.size()), columns) << line;
      EXPECT_EQ(ShareOf(line), row.share) << line;
      const size_t open = line.find('[');
      const size_t close = line.find(']');
      ASSERT_NE(open, std::string::npos) << line;
      const std::string bar = line.substr(open + 1, close - open - 1);
      const auto filled = std::count(bar.begin(), bar.end(), '#');
      EXPECT_EQ(filled, static_cast<int64_t>(bar.size()) * row.done / row.total) << line;
      // The time left comes from the rate of the work done so far.
      if (row.done > 0 && columns >= 80) {
        const double rate = static_cast<double>(row.done) / 10;
        const int left = static_cast<int>((row.total - row.done) / rate + 0.5);
        char text[32];
        std::snprintf(text, sizeof text, "%d:%02d left", left / 60, left % 60);
        EXPECT_NE(line.find(text), std::string::npos) << line;
      }
    }
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::cli
