/*
 * Tests the cursor that walks the 128K buffer as two 64K banks, and the 16-bit sum of its bytes.
 * The walk tests share a fixture whose state holds the current position as a segment and an
 * offset: a seek sets it, a step moves it on by one, and the byte calls act on whatever it points
 * at. The check-sum test needs no fixture, as it only passes a running sum along.
 */
#include "buffer/walk.h"

#include <gtest/gtest.h>

#include <vector>

#include "buffer/check_sum.h"
#include "testing/test_machine.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override { c.state.BufferSegment = kLowerBankSegment; }

  struct Position {
    int32_t segment, offset;
    bool operator==(const Position&) const = default;
  };
  Position Here() const { return {c.state.BankSegment, c.state.BankOffset}; }

  testing::TestMachine m;
  // Bound to a member of m, so m has to stay declared before it.
  Context& c = m.context;
};

TEST_F(WalkTest, SeekAndStepGiveTheBankPositions) {
  struct Case {
    int32_t address;
    int steps;
    Position expected;
  };
  // The step cases cross or stay within a bank: FFF0h plus 20h steps is 10010h, which is offset
  // 0010h in segment 5000h.
  const std::vector<Case> cases{
      {0, 0, {0x4000, 0x0000}},          {0xFFFF, 0, {0x4000, 0xFFFF}},
      {0xFFFF, 1, {0x5000, 0x0000}},     {0x10000, 0, {0x5000, 0x0000}},
      {0x1FFFF, 0, {0x5000, 0xFFFF}},    {0xFFF0, 0x20, {0x5000, 0x0010}},
      {0x1234, 0x100, {0x4000, 0x1334}},
  };
  for (const Case& k : cases) {
    SeekBuffer(c, k.address);
    for (int i = 0; i < k.steps; ++i) StepBuffer(c);
    EXPECT_EQ(Here(), k.expected) << std::hex << k.address << " + " << k.steps;
    EXPECT_EQ(WalkAddress(c.state), k.address + k.steps);
  }
}

TEST_F(WalkTest, WalkAcrossTheBankBoundaryTouchesEveryAddressInOrder) {
  MemoryBuffer& buffer = m.memory.buffer();
  // Neighbouring bytes differ by 7, so a skipped or repeated step shows. The pattern repeats every
  // 256 bytes and is the same in both banks, which is why the position is compared as well.
  for (int32_t a = 0; a < MemoryBuffer::kSize; ++a) buffer.Set(a, static_cast<uint8_t>(a * 7));
  SeekBuffer(c, 0x8000);
  for (int32_t k = 0; k < 0x10000; ++k) {
    const int32_t address = 0x8000 + k;
    const Position expected =
        address < 0x10000 ? Position{0x4000, address} : Position{0x5000, address - 0x10000};
    ASSERT_EQ(Here(), expected) << std::hex << address;
    ASSERT_EQ(WalkByte(c), static_cast<uint8_t>(address * 7)) << std::hex << address;
    StepBuffer(c);
  }
}

TEST_F(WalkTest, TheWalkPositionIsThePcMemoryAddressOfTheBufferByte) {
  for (int32_t address : {0, 0xFFFF, 0x10000, 0x1FFFF}) {
    SeekBuffer(c, address);
    SetWalkByte(c, 0xA5);
    // Segment times 16 plus offset: 1FFFFh sits at 5000:FFFF, which is linear 5FFFFh.
    const uint32_t linear = static_cast<uint32_t>(c.state.BankSegment * 16 + c.state.BankOffset);
    EXPECT_EQ(m.memory.Read(linear), 0xA5) << std::hex << address;
    EXPECT_EQ(m.memory.buffer().Get(address), 0xA5);
  }
}

TEST_F(WalkTest, AnOffsetOfExactly10000hIsTheNextBank) {
  m.memory.buffer().Set(0x10000, 0x5A);
  c.state.BankSegment = kLowerBankSegment;
  c.state.BankOffset = 0x10000;
  EXPECT_EQ(WalkByte(c), 0x5A);
}

TEST_F(WalkTest, NoWalkReachesOutsideTheBuffer) {
  EXPECT_THROW(SeekBuffer(c, -1), BufferRangeError);
  EXPECT_THROW(SeekBuffer(c, 0x20000), BufferRangeError);

  // Stepping past the last byte is allowed; touching the position there is not, even though
  // the transfer area lies right behind the buffer in PC memory.
  SeekBuffer(c, 0x1FFFF);
  SetWalkByte(c, 1);
  StepBuffer(c);
  EXPECT_EQ(Here(), (Position{0x6000, 0}));
  EXPECT_THROW(WalkByte(c), BufferRangeError);
  EXPECT_THROW(SetWalkByte(c, 2), BufferRangeError);
  // 6000:0 is the transfer area's first byte, so a 2 here would mean the refused write had landed.
  EXPECT_EQ(m.memory.transfer_area()[0], 0);
}

TEST(CheckSumTest, SumsTheBytesModulo10000h) {
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t sum;
  };
  // The sums around the wrap: 257 bytes of FFh make exactly FFFFh, and one more makes 100FEh, kept
  // as 00FEh.
  const std::vector<Case> cases{
      {{}, 0x0000},
      {{0x01, 0xFF, 0x10}, 0x0110},
      {std::vector<uint8_t>(256, 0xFF), 0xFF00},
      {std::vector<uint8_t>(257, 0xFF), 0xFFFF},
      {std::vector<uint8_t>(258, 0xFF), 0x00FE},
      {std::vector<uint8_t>(0x2000, 0xFF), 0xE000},
      {std::vector<uint8_t>(0x10000, 0xFF), 0x0000},
  };
  for (const Case& k : cases) {
    int32_t sum = 0;
    for (uint8_t b : k.bytes) {
      sum = AddToCheckSum(sum, b);
      // Checked after every byte, since the running sum must stay within 16 bits throughout and
      // not just at the end.
      ASSERT_GE(sum, 0);
      ASSERT_LT(sum, 0x10000);
    }
    EXPECT_EQ(sum, k.sum) << k.bytes.size() << " bytes";
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
