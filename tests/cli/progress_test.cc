// The progress bar on a terminal that is no longer read, a pipe the test reads only at the
// pass's end: the redraws never wait, and the end sends the line begun whole, leaves the
// newer ones and clears the bar before the report.
#include "cli/progress.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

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

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::cli
