// The device operations on a recorded card: the exact port order of a read, the two reads of
// each byte, the prompt options of the card test's variants and the buffer-end refusal.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "buffer/buffer_range.h"
#include "card/card.h"
#include "engine/observer.h"
#include "engine/passes.h"
#include "ops/device_common.h"
#include "ops/read.h"
#include "support/card_ports.h"
#include "system/posix_disk.h"
#include "testing/test_machine.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using namespace card_ports;

// Builds an expected write. Reads and writes share one list, so a comparison also checks the order
// between them.
PortAccess W(uint16_t port, uint8_t value) {
  return {true, port, value};
}
// The port is fixed to the data port, so an expected list built with this does not match a read
// from any other port.
PortAccess R(uint8_t value) {
  return {false, kDataIn, value};
}

// Each test starts from an initialised card with an empty access record, a gang of one and the
// buffer at segment 4000h.
class DeviceOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCard(c);
    s.BufferSegment = 0x4000;
    s.GangSize = 1;
    // Comes after InitCard, so that the record holds only what the operation under test does.
    m.ports.Clear();
  }

  // Must stay declared before the two references below, which bind into it as the members are
  // initialised in order.
  testing::TestMachine m;
  Context& c = m.context;
  GlobalState& s = c.state;
};

// The address counter moves by a pulse on latch A, 0Dh then 0Ch, so address 2 takes two pulses
// before the first read. Both range ends are inclusive: 2 to 3 gives two bytes and four reads. The
// pulse follows the last byte too, and the release comes after it.
TEST_F(DeviceOpsTest, AReadStepsToTheStartThenReadsEachByteTwiceBeforeTheNextStep) {
  s.EpromStart = 2;
  s.EpromEnd = 3;
  m.ports.Answer(kDataIn, 0x3C);
  ReadPass(c);
  // From the idle latches A 0Fh, B FFh, C FFh.
  const std::vector<PortAccess> expected{
      W(kB, 0xBF), W(kA, 0x0E), W(kA, 0x0C),               // BeginRead
      W(kC, 0xFE),                                         // socket 1
      W(kA, 0x0D), W(kA, 0x0C),                            // to address 1
      W(kA, 0x0D), W(kA, 0x0C),                            // to address 2
      R(0x3C),     R(0x3C),     W(kA, 0x0D), W(kA, 0x0C),  // address 2
      R(0x3C),     R(0x3C),     W(kA, 0x0D), W(kA, 0x0C),  // address 3
      W(kB, 0xFF), W(kA, 0x0F), W(kC, 0xFF),               // ReleaseCard
  };
  EXPECT_EQ(m.ports.accesses(), expected);
}

// Latch C selects a socket by a 0 bit: socket n gives FFh with bit n cleared, so 0 to 3 give FEh,
// FDh, FBh and F7h.
TEST_F(DeviceOpsTest, EachSocketOfAGangIsReadAloneInTurn) {
  s.EpromStart = 0;
  s.EpromEnd = 0;
  s.GangSize = 4;
  // The state's own socket number is the loop variable, so the state and the socket passed to
  // CheckSocket agree on each turn.
  for (s.SocketNumber = 0; s.SocketNumber < s.GangSize; ++s.SocketNumber) {
    PassObserver unobserved;
    CheckSocket(c, JobOf(s), s.SocketNumber, std::nullopt, unobserved);
    CheckSocket(c, JobOf(s), s.SocketNumber, 0, unobserved);
  }
  // Two checks for each of four sockets make eight pairs of select and release. The FFh between
  // two selects shows that no two sockets are selected at once.
  EXPECT_EQ(m.ports.WritesTo(kC),
            (std::vector<uint8_t>{0xFE, 0xFF, 0xFE, 0xFF, 0xFD, 0xFF, 0xFD, 0xFF, 0xFB, 0xFF, 0xFB,
                                  0xFF, 0xF7, 0xFF, 0xF7, 0xFF}));
}

// Answers the data port with the byte of the counter position, and on every second read of
// the same position with one bit flipped: a flickering data line.
class FlickeringPorts : public Ports {
 public:
  // The flip alternates with each data read, not with the position, so it falls on the second
  // reading only while each position is read exactly twice. Position 10h gives 31h, then B1h.
  uint8_t In(uint16_t port) override {
    if (port != kDataIn) return 0xFF;
    const uint8_t value = static_cast<uint8_t>(address_ * 3 + 1);
    second_read_ = !second_read_;
    return second_read_ ? static_cast<uint8_t>(value ^ 0x80) : value;
  }
  void Out(uint16_t port, uint8_t value) override {
    if (port != kA) return;
    // Bit 1 of latch A holds the counter at 0, whatever bit 0 does in the same write.
    if (value & 0x02) {
      address_ = 0;  // held in reset
    } else if ((last_a_ & 0x01) && !(value & 0x01)) {
      // Only a fall of bit 0 counts: 0Dh to 0Ch steps once, while 0Eh to 0Ch merely leaves the
      // reset.
      ++address_;
    }
    // Kept on a reset write too, so the next write is compared with the latch as it really was.
    last_a_ = value;
  }

 private:
  int address_ = 0;
  uint8_t last_a_ = 0;
  // Starts true because In() toggles it before use, which makes the very first read the unflipped
  // one.
  bool second_read_ = true;
};

// The two readings differ in bit 7 at every address, so the buffer and the sum show which reading
// each came from. Over the 33 bytes the first readings sum to 3201 and the second to 5889, and the
// latter is expected.
TEST(ReadPassTest, TheBufferKeepsTheFirstReadingAndTheSumCountsTheSecond) {
  FlickeringPorts flickering;
  testing::TestMachine machine(flickering);
  Context& c = machine.context;
  PcMemory& memory = machine.memory;
  InitCard(c);
  c.state.BufferSegment = 0x4000;
  c.state.EpromStart = 0x10;
  c.state.EpromEnd = 0x30;
  c.state.BufferStart = 0x100;
  ReadPass(c);
  int32_t sum = 0;
  for (int a = 0x10; a <= 0x30; ++a) {
    const uint8_t first = static_cast<uint8_t>(a * 3 + 1);
    // EpromStart lands at BufferStart, so address 30h lands at 120h, the last byte written.
    EXPECT_EQ(memory.buffer().Get(0x100 + a - 0x10), first) << a;
    sum += first ^ 0x80;
  }
  EXPECT_EQ(c.state.CheckSum, sum % 0x10000);
  EXPECT_EQ(memory.buffer().Get(0xFF), 0) << "nothing before BufferStart";
  EXPECT_EQ(memory.buffer().Get(0x121), 0) << "nothing after the range";
}

// A pass that only counts its runs, in ErrorCount.
void CountingPass(Context& c) {
  ++c.state.ErrorCount;
}

// Enter counts as yes only with enter_means_yes, and x is ignored in both cases that type it. With
// first_run_at_once one pass runs before any key: "\rY" and Esc then give two passes, the one at
// once and the one for Y.
TEST_F(DeviceOpsTest, ThePromptOptionsOfTheCardTestVariants) {
  struct Case {
    PromptOptions options;
    std::string keys;
    int passes;
  };
  const std::vector<Case> cases{
      {{}, "\rxy\x1b", 1},
      {{.first_run_at_once = true}, "\x1b", 1},
      {{.first_run_at_once = true}, "\rY\x1b", 2},
      {{.enter_means_yes = true}, "\rx\r\x1b", 2},
      {{.first_run_at_once = true, .enter_means_yes = true}, "\r\x1b", 2},
  };
  for (const Case& k : cases) {
    testing::TestMachine machine;
    machine.console.Type(k.keys);
    RunDeviceOperation(machine.context, {"Test :", 9, false, CountingPass}, k.options);
    EXPECT_EQ(machine.state().ErrorCount, k.passes) << k.keys;
    EXPECT_FALSE(machine.state().Proceed);
    // No key left over shows that the operation went on as far as the Esc ending each script.
    EXPECT_EQ(machine.console.KeysLeft(), 0u);
    EXPECT_EQ(machine.screen().BellCount(), 0) << "wrong keys are ignored silently";
  }
}

// The last buffer address is BufferStart + EpromEnd - EpromStart. From 1F000h a range of 0 to FFFh
// ends at 1FFFFh and fits, while 0 to 1000h ends at 20000h and is refused.
TEST_F(DeviceOpsTest, ARangeIsRefusedWhenItsLastBufferAddressPasses1FFFFh) {
  struct Case {
    int32_t start, end, buffer_start;
    bool fits;
  };
  const std::vector<Case> cases{
      {0, 0x1FFFF, 0, true},           {0, 0xFFF, 0x1F000, true},
      {0, 0x1000, 0x1F000, false},     {0x100, 0x1FFFF, 0, true},
      {0, 0, 0x1FFFF, true},           {0, 1, 0x1FFFF, false},
      {0x8000, 0xFFFF, 0x18000, true}, {0x7FFF, 0xFFFF, 0x18000, false},
  };
  for (const Case& k : cases) {
    testing::TestMachine machine;
    GlobalState& state = machine.state();
    state.EpromStart = k.start;
    state.EpromEnd = k.end;
    state.BufferStart = k.buffer_start;
    EXPECT_EQ(RangeFitsBuffer(state), k.fits)
        << std::hex << k.start << " " << k.end << " " << k.buffer_start;
    machine.console.Type("y");
    // With no Esc in the script, the operation asks for a key after the "y" and the console
    // throws. That leaves the screen as it stood while waiting, so the message can still be looked
    // at.
    EXPECT_THROW(RunDeviceOperation(machine.context, {"Test :", 9, true, CountingPass}), ScriptEnd);
    // A refusal comes before the pass: the "y" was given, yet nothing ran.
    EXPECT_EQ(state.ErrorCount, k.fits ? 1 : 0);
    EXPECT_EQ(machine.screen().BellCount(), k.fits ? 0 : 1);
    EXPECT_EQ(machine.screen().Text(42, 13, 27) == kBufferEndMessage, !k.fits)
        << "the message stays until the next key";
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
