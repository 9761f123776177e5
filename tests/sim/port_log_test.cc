// The bench's record of every port access, line for line.
#include "sim/port_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "hardware/virtual_clock.h"
#include "sim/sim_card.h"
#include "testing/temp_dir.h"

namespace kavor::sim {
namespace {
namespace KAVOR_UNITY_ID {

// Reads through a stream of its own, so it sees just what has reached the file and not what the
// log still holds back. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PortLogTest, EveryAccessInOrderAndWhatTheCardAnswered) {
  testing::TempDir dir;
  const std::filesystem::path path = dir.path() / "ports";
  VirtualClock clock;
  SimCard card(clock);
  card.SetPresent(false);  // reads 6Fh on every port
  {
    Result<std::unique_ptr<PortLog>> log = PortLog::Open(path, card);
    ASSERT_TRUE(log) << log.message();
    (*log)->Out(0x392, 0x3B);
    EXPECT_EQ((*log)->In(0x390), 0x6F);
    (*log)->Out(0x398, 0x05);
    EXPECT_EQ(ReadAll(path), "") << "the lines wait in the log's buffer";
    // A write of the signal path is in the file at once, after every line before it.
    (*log)->OutFromSignal(0x394, 0x0F);
    EXPECT_EQ(ReadAll(path), "out 392 3B\nin 390 6F\nout 398 05\nout 394 0F\n");
    (*log)->In(0x1390);
  }
  // The end of the block destroys the log, and that puts the last waiting line in the file. Port
  // 1390h shares its low ten bits with 390h but reads FFh, not 6Fh: the port number is used whole,
  // in the card and in the line.
  EXPECT_EQ(ReadAll(path), "out 392 3B\nin 390 6F\nout 398 05\nout 394 0F\nin 1390 FF\n");
}

TEST(PortLogTest, ABufferFullOfLinesGoesOutWhole) {
  testing::TempDir dir;
  const std::filesystem::path path = dir.path() / "ports";
  VirtualClock clock;
  SimCard card(clock);
  std::string expected;
  {
    Result<std::unique_ptr<PortLog>> log = PortLog::Open(path, card);
    ASSERT_TRUE(log);
    // More lines than the buffer holds, each port and value its own.
    for (int i = 0; i < 20000; ++i) {
      // 7 is odd, so the low byte runs through all 256 values before one repeats: i = 37 gives
      // 259, which is 03h. A lost or swapped line therefore shows in the comparison.
      const auto value = static_cast<uint8_t>(i * 7);
      (*log)->Out(0x392, value);
      // A line is 11 characters, newline included, and the closing null makes 12.
      char line[16];
      std::snprintf(line, sizeof line, "out 392 %02X\n", value);
      expected += line;
    }
    // Read while the log is still open: this is what full buffers alone have pushed out. It must
    // be a prefix of the expected text that ends at a line's end.
    const std::string early = ReadAll(path);
    EXPECT_FALSE(early.empty());
    EXPECT_EQ(early, expected.substr(0, early.size())) << "whole lines, in order";
    EXPECT_EQ(early.back(), '\n');
  }
  EXPECT_EQ(ReadAll(path), expected);
}

TEST(PortLogTest, TheCardSeesTheAccesses) {
  testing::TempDir dir;
  VirtualClock clock;
  SimCard card(clock);
  // Declared after the card, so the log is destroyed before the card it passes accesses to.
  Result<std::unique_ptr<PortLog>> log = PortLog::Open(dir.path() / "ports", card);
  ASSERT_TRUE(log);
  (*log)->Out(0x394, 0x2F);
  (*log)->OutFromSignal(0x396, 0xC3);
  EXPECT_EQ(card.latch_a(), 0x2F);
  EXPECT_EQ(card.latch_b(), 0xC3);
}

TEST(PortLogTest, AFileThatCannotBeWrittenIsOneLine) {
  VirtualClock clock;
  SimCard card(clock);
  Result<std::unique_ptr<PortLog>> log = PortLog::Open("/nonexistent/ports", card);
  ASSERT_FALSE(log);
  EXPECT_EQ(log.message(),
            "--port-log: cannot write '/nonexistent/ports': No such file or directory");
  testing::TempDir dir;
  const std::filesystem::path fifo = dir.path() / "fifo";
  // Nobody opens the other end, so a plain blocking open for writing would hang the test here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(PortLog::Open(fifo, card).message(),
            "--port-log: '" + fifo.string() + "' is not a regular file")
      << "a FIFO is refused, not waited on";
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::sim
