// The engine's passes as a face sees them through its observer: the differences of a check
// byte by byte, the trial pulses of each programmed byte, a byte that never takes, and a stop
// request that ends a pass after the current byte with the card out of the pass.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

#include "buffer/walk.h"
#include "card/registers.h"
#include "card/type_config.h"
#include "engine/passes.h"
#include "testing/test_machine.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using sim::Chip;

// Everything the engine tells, in order; a stop is asked at the byte of `stop_at`.
class Recorder : public PassObserver {
 public:
  bool StopRequested() override { return stop_at && bytes.size() == *stop_at + 1; }
  void OnByte(int32_t address) override { bytes.push_back(address); }
  void OnDifference(int socket, int32_t address, uint8_t expected, uint8_t read) override {
    differences.emplace_back(socket, address, expected, read);
  }
  void OnSocketChecked(const SocketResult& socket) override {
    sockets.emplace_back(socket.socket, socket.checked, socket.differences);
  }
  void OnProgrammingStarted() override { started_at = bytes.size(); }
  void OnByteProgrammed(int32_t address, int trial_pulses, bool took) override {
    programmed.emplace_back(address, trial_pulses, took);
  }

  std::optional<size_t> stop_at;
  std::vector<int32_t> bytes;
  std::vector<std::tuple<int, int32_t, uint8_t, uint8_t>> differences;
  std::vector<std::tuple<int, bool, int32_t>> sockets;
  std::optional<size_t> started_at;
  std::vector<std::tuple<int32_t, int, bool>> programmed;
};

class PassesTest : public ::testing::Test {
 protected:
  // A 2764A (type 7) over 10h to 17h, the buffer at the same addresses, at Normal speed.
  void SetUp() override {
    InitCard(c);
    ApplyType(c, *FindType(7));
    for (int socket = 1; socket <= 4; ++socket) m.card.Insert(socket, testing::ChipOfType(7));
  }
  void Buffer(int32_t address, uint8_t value) { m.memory.buffer().Set(address, value); }

  testing::TestMachine m;
  Context& c = m.context;
  PassJob job{.first = 0x10, .last = 0x17, .buffer_start = 0x10, .gang = 1, .speed = kNormalSpeed};
  Recorder r;
};

TEST_F(PassesTest, AChecksDifferencesComeByteByByteWithWhatWasExpectedAndWhatWasRead) {
  struct Case {
    const char* name;
    bool against_buffer;
    std::vector<std::tuple<int, int32_t, uint8_t, uint8_t>> differences;
    std::vector<std::tuple<int, bool, int32_t>> sockets;
  };
  const Case cases[] = {
      {"blank check",
       false,
       {{1, 0x12, 0xFF, 0x7E}, {1, 0x15, 0xFF, 0x00}},
       {{0, true, 0}, {1, true, 2}}},
      {"verify",
       true,
       {{0, 0x11, 0x44, 0xFF}, {1, 0x11, 0x44, 0xFF}, {1, 0x12, 0xFF, 0x7E}, {1, 0x15, 0xFF, 0x00}},
       {{0, true, 1}, {1, true, 3}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    r = Recorder{};
    m.memory.buffer().Fill(0xFF);
    Buffer(0x11, 0x44);
    m.card.ChipIn(2)->SetCell(0x12, 0x7E);
    m.card.ChipIn(2)->SetCell(0x15, 0x00);
    job.gang = 2;
    const std::optional<int32_t> start =
        test.against_buffer ? std::optional<int32_t>(0x10) : std::nullopt;
    const CheckResult end = CheckGang(c, job, start, r);
    EXPECT_TRUE(end.completed);
    EXPECT_FALSE(end.all_ok);
    ASSERT_EQ(end.sockets.size(), 2u);
    EXPECT_EQ(end.sockets[1].differences, std::get<2>(test.sockets[1]));
    EXPECT_EQ(end.sockets[1].next_address, 0x18);
    EXPECT_EQ(r.differences, test.differences);
    EXPECT_EQ(r.sockets, test.sockets);
    EXPECT_EQ(r.bytes.size(), 16u) << "every byte of both sockets";
  }
}

TEST_F(PassesTest, EveryProgrammedByteTellsItsTrialPulsesAndFFhBytesGetNone) {
  m.memory.buffer().Fill(0xFF);
  Buffer(0x10, 0x12);
  Buffer(0x13, 0x34);
  Buffer(0x16, 0x56);
  m.card.ChipIn(1)->SetWeakByte(0x13, 3);  // three trial pulses at Fast speed
  job.speed = kFastSpeed;
  const ProgramResult programmed = ProgramRange(c, job, r);
  EXPECT_EQ(programmed.end, ProgramEnd::kCompleted);
  EXPECT_EQ(programmed.bytes_programmed, 3);
  EXPECT_EQ(programmed.trial_pulses, 5);
  EXPECT_EQ(programmed.next_address, 0x18);
  EXPECT_EQ(c.state.SpeedPulse, 4) << "the 2764A's 8 ms halved";
  EXPECT_EQ(r.programmed, (std::vector<std::tuple<int32_t, int, bool>>{
                              {0x10, 1, true}, {0x13, 3, true}, {0x16, 1, true}}));
  EXPECT_EQ(r.started_at, 0u) << "told before the first byte";
  EXPECT_EQ(m.card.ChipIn(1)->Cell(0x13), 0x34);
  EXPECT_EQ(m.card.latch_a() & kVppSwitch, 0) << "the voltage is off after the pass";
}

TEST_F(PassesTest, AByteThatNeverTakesEndsTheProgrammingAfterItsTenTrialPulses) {
  m.memory.buffer().Fill(0x00);
  m.card.ChipIn(1)->SetDeadBits(0x12, 0x01);
  EXPECT_EQ(ProgramRange(c, job, r).end, ProgramEnd::kByteFailed);
  EXPECT_EQ(r.programmed, (std::vector<std::tuple<int32_t, int, bool>>{
                              {0x10, 1, true}, {0x11, 1, true}, {0x12, kMaxTrialPulses, false}}));
  EXPECT_EQ(m.card.ChipIn(1)->Cell(0x13), Chip::kErased) << "no byte after it is pulsed";
}

TEST_F(PassesTest, AStopRequestEndsEachPassAfterTheCurrentByteWithTheCardOutOfThePass) {
  // The stop is asked at the third byte (12h): that byte is the pass's last.
  job.gang = 2;
  struct Case {
    const char* name;
    // Whether the pass completed, and the address after its last byte.
    std::pair<bool, int32_t> (*run)(Context&, const PassJob&, PassObserver&);
  };
  const Case cases[] = {
      {"read",
       [](Context& c, const PassJob& j, PassObserver& o) {
         const ReadResult read = ReadRange(c, j, o);
         return std::pair(read.completed, read.next_address);
       }},
      {"check",
       [](Context& c, const PassJob& j, PassObserver& o) {
         const CheckResult check = CheckGang(c, j, std::nullopt, o);
         EXPECT_EQ(check.sockets.size(), 1u) << "socket 2 is not read";
         EXPECT_FALSE(check.sockets.front().checked) << "socket 1 was cut short";
         return std::pair(check.completed, check.sockets.front().next_address);
       }},
      {"program",
       [](Context& c, const PassJob& j, PassObserver& o) {
         const ProgramResult programmed = ProgramRange(c, j, o);
         EXPECT_EQ(programmed.end, ProgramEnd::kStopped);
         return std::pair(programmed.end == ProgramEnd::kCompleted, programmed.next_address);
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    r = Recorder{};
    r.stop_at = 2;
    m.memory.buffer().Fill(0x00);  // the read leaves what it read there
    const auto [completed, next_address] = test.run(c, job, r);
    EXPECT_FALSE(completed);
    EXPECT_EQ(r.bytes, (std::vector<int32_t>{0x10, 0x11, 0x12}));
    EXPECT_EQ(next_address, 0x13);
    EXPECT_TRUE(r.sockets.empty()) << "a socket stopped early is not reported as checked";
    EXPECT_EQ(m.card.latch_a() & kVppSwitch, 0);
  }
  EXPECT_EQ(m.card.ChipIn(1)->Cell(0x12), 0x00) << "the stopped byte was programmed";
  EXPECT_EQ(m.card.ChipIn(1)->Cell(0x13), Chip::kErased) << "and none after it";
}

// A stop in the second socket of a gang: the first counts as checked, the second as cut short.
TEST_F(PassesTest, AStopInTheSecondSocketLeavesItCutShortAndTheFirstChecked) {
  job.gang = 3;
  r.stop_at = 8 + 3;  // the fourth byte of socket 2
  const CheckResult check = CheckGang(c, job, std::nullopt, r);
  EXPECT_FALSE(check.completed);
  ASSERT_EQ(check.sockets.size(), 2u);
  EXPECT_TRUE(check.sockets[0].checked);
  EXPECT_FALSE(check.sockets[1].checked);
  EXPECT_EQ(check.sockets[1].socket, 1);
  EXPECT_EQ(check.sockets[1].next_address, 0x14);
  EXPECT_EQ(r.sockets, (std::vector<std::tuple<int, bool, int32_t>>{{0, true, 0}}));
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
