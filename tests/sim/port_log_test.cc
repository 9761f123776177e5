// The bench's record of every port access, line for line.
#include "sim/port_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "hardware/virtual_clock.h"
#include "sim/sim_card.h"
#include "testing/temp_dir.h"

namespace kavor::sim {
namespace {

// Opens a log over a simulated card and makes port accesses through it, checking both ends: Out
// and In reach the card and leave one line each in the file, while OutFromSignal reaches the card
// and leaves none. The file is read back whole once the log that wrote it is gone.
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
    // The block ends the log's life before the file is read, so the check does not depend on when
    // lines are flushed.
    Result<std::unique_ptr<PortLog>> log = PortLog::Open(path, card);
    ASSERT_TRUE(log) << log.message();
    (*log)->Out(0x392, 0x3B);
    EXPECT_EQ((*log)->In(0x390), 0x6F);
    (*log)->Out(0x398, 0x05);
    (*log)->OutFromSignal(0x394, 0x0F);  // reaches the card, unrecorded
  }
  EXPECT_EQ(ReadAll(path), "out 392 3B\nin 390 6F\nout 398 05\n");
}

TEST(PortLogTest, TheCardSeesTheAccesses) {
  testing::TempDir dir;
  VirtualClock clock;
  SimCard card(clock);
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
  // The folder does not exist, so the open fails with the system's own reason.
  Result<std::unique_ptr<PortLog>> log = PortLog::Open("/nonexistent/ports", card);
  ASSERT_FALSE(log);
  EXPECT_EQ(log.message(),
            "--port-log: cannot write '/nonexistent/ports': No such file or directory");
}

}  // namespace
}  // namespace kavor::sim
