// Move from PC memory, compare with it, and fill: the range prompts, the forward copy, the
// memory walk across segments and past the top of the first megabyte, the listing and the
// fill value entry.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "buffermenu/compare.h"
#include "buffermenu/fill.h"
#include "buffermenu/move.h"
#include "fixture.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// The machine's own memory: a byte that tells its linear address.
class PatternMemory : public SystemMemory {
 public:
  // The product changes from one address to the next and the shifted part from one 4 KiB page to
  // the next, so a walk that takes a wrong turn reads other values: FFFFFh gives 5Ch, address 0
  // gives 5Ah.
  uint8_t Read(uint32_t linear) const override {
    return static_cast<uint8_t>((linear >> 12) ^ (linear * 7) ^ 0x5A);
  }
};

// Puts the pattern behind the machine's memory and a known value in CheckSum before each test. The
// pattern is a member so that it outlives the commands that read through it.
class MemoryCommandsTest : public testing::BufferMenuTest {
 protected:
  MemoryCommandsTest() {
    m.memory.UseSystemMemory(&pattern);
    s.CheckSum = 0x1234;
  }
  // Runs after every test of this fixture, so move, compare and fill are all held to leaving
  // CheckSum alone.
  ~MemoryCommandsTest() override { EXPECT_EQ(s.CheckSum, 0x1234); }

  PatternMemory pattern;
};

TEST_F(MemoryCommandsTest, FillSetsTheRangeAcrossTheBankBoundary) {
  m.memory.buffer().Fill(0x11);
  // The second digit of 5a completes the value without Enter, and x answers the closing key
  // prompt. The end address is included: FFFEh to 10001h is four bytes, with two untouched bytes
  // checked on either side.
  EXPECT_TRUE(Run(FillBuffer, "fffe\r10001\r5ax"));
  EXPECT_EQ(Bytes(0xFFFC, 8), "11115A5A5A5A1111");
  EXPECT_EQ(Row(12), "Buffer start address  0..1FFFF :fffe");
  EXPECT_EQ(Row(13), "Buffer  end  address  0..1FFFF :10001");
  EXPECT_EQ(Row(14), "                  fill in data :5A");
  EXPECT_EQ(Row(25), "<press any key..>");
}

TEST_F(MemoryCommandsTest, FillOfTheWholeBufferSetsEveryByte) {
  FillWithAddresses();
  EXPECT_TRUE(Run(FillBuffer, "\r1ffff\r0\r "));
  for (int32_t a = 0; a < MemoryBuffer::kSize; ++a) {
    ASSERT_EQ(m.memory.buffer().Get(a), 0) << std::hex << a;
  }
}

TEST_F(MemoryCommandsTest, TheFillValueIsOneOrTwoDigits) {
  struct Case {
    std::string keys;
    uint8_t value;
    int bells;
  };
  // One digit needs Enter, two end the entry at once. Enter or backspace without a digit rings, as
  // does a key that is no hex digit, so backspace, x and g in the fifth case make three bells. A
  // backspace after a digit erases it silently.
  const std::vector<Case> cases{
      {"7\r", 0x07, 0},   {"7A", 0x7A, 0},      {"7\b3\r", 0x03, 0},
      {"\r7\r", 0x07, 1}, {"\bx7g\r", 0x07, 3}, {"f\bF\bc3", 0xC3, 0},
  };
  for (const Case& test : cases) {
    const int bells = screen.BellCount();
    EXPECT_TRUE(Run(FillBuffer, "10\r10\r" + test.keys + " ")) << test.keys;
    EXPECT_EQ(m.memory.buffer().Get(0x10), test.value) << test.keys;
    EXPECT_EQ(screen.BellCount() - bells, test.bells) << test.keys;
    // The space after each entry is for the closing key prompt; a key left over would mean that
    // the entry ended too early.
    EXPECT_EQ(m.console.KeysLeft(), 0u) << test.keys;
  }
}

TEST_F(MemoryCommandsTest, AnEndBelowTheStartRingsAndAnEqualEndIsOneByte) {
  m.memory.buffer().Fill(0x11);
  // Two ends are refused but only one bell sounds: 1Fh lies below the start and rings, while
  // 20000h lies above the buffer and is asked again silently, like a start address.
  EXPECT_TRUE(Run(FillBuffer, "20\r1f\r20000\r20\r99 "));
  EXPECT_EQ(screen.BellCount(), 1);
  EXPECT_EQ(Bytes(0x1F, 3), "119911");
}

TEST_F(MemoryCommandsTest, MoveFromJustBelowTheDestinationCopiesTheCopiedBytesAgain) {
  FillWithAddresses();
  // The buffer begins at linear 40000h, so 4000h:00FFh is buffer address FFh, just below the
  // range. Copying upwards byte by byte reads each byte just after it was written, which carries
  // the FFh through to 1FFh. A copy that allowed for the overlap would give FF 00 01 and so on.
  EXPECT_TRUE(Run(MoveMemory, "100\r1ff\r4000\rff\r "));
  EXPECT_EQ(Row(14), "memory segment address 0..FFFF :4000");
  EXPECT_EQ(Row(15), "memory offset  address 0..FFFF :ff");
  for (int32_t a = 0x100; a <= 0x1FF; ++a) ASSERT_EQ(m.memory.buffer().Get(a), 0xFF) << a;
  EXPECT_EQ(Bytes(0xFE, 1) + Bytes(0x200, 1), "FE00");
}

TEST_F(MemoryCommandsTest, MoveFromTheBufferItselfLeavesTheRange) {
  FillWithAddresses();
  // 4000h:FFF0h is linear 4FFF0h, which is buffer address FFF0h, so each byte is copied onto
  // itself on both sides of the bank boundary.
  EXPECT_TRUE(Run(MoveMemory, "fff0\r1000f\r4000\rfff0\r "));
  for (int32_t a = 0xFFF0; a <= 0x1000F; ++a) {
    ASSERT_EQ(m.memory.buffer().Get(a), static_cast<uint8_t>(a)) << a;
  }
}

TEST_F(MemoryCommandsTest, MoveTakesTheBytesAtConsecutiveLinearAddresses) {
  struct Case {
    std::string segment, offset;
    uint32_t first, second;  // linear addresses of the two bytes moved
  };
  // The linear address is the segment times 16 plus the offset, kept to 20 bits: F000h:FFFFh is
  // FFFFFh and the byte after it is at 0, not at 100000h.
  const std::vector<Case> cases{
      {"f000", "ffff", 0xFFFFF, 0x00000},  // past the top of the megabyte: address 0
      {"1000", "ffff", 0x1FFFF, 0x20000},  // the segment steps by 1000h
      {"ffff", "10", 0x00000, 0x00001},    // FFFFh:0010h is beyond 1 MiB: wraps
      {"6000", "7fff", 0x67FFF, 0x68000},  // the transfer area's last byte, then beyond it
  };
  m.memory.transfer_area()[0x7FFF] = 0xC4;
  for (const Case& test : cases) {
    // Cleared for each case, so that bytes moved by the case before cannot pass for this one's.
    m.memory.buffer().Fill(0);
    EXPECT_TRUE(Run(MoveMemory, "10\r11\r" + test.segment + "\r" + test.offset + "\r "));
    EXPECT_EQ(m.memory.buffer().Get(0x10), m.memory.Read(test.first)) << test.segment;
    EXPECT_EQ(m.memory.buffer().Get(0x11), m.memory.Read(test.second)) << test.segment;
  }
  EXPECT_EQ(m.memory.Read(0x67FFF), 0xC4);
}

TEST_F(MemoryCommandsTest, SegmentAndOffsetAboveFFFFAreAskedAgainWithABell) {
  m.memory.buffer().Fill(0);
  // The segment 10000h and the offset 1FFFFh are each one bell; the valid answers then give
  // F000h:FFF0h, linear FFFF0h.
  EXPECT_TRUE(Run(MoveMemory, "0\r0\r10000\rf000\r1ffff\rfff0\r "));
  EXPECT_EQ(screen.BellCount(), 2);
  EXPECT_EQ(m.memory.buffer().Get(0), pattern.Read(0xFFFF0));
}

TEST_F(MemoryCommandsTest, CompareListsEachDifferenceByItsMemoryPositionThenTheTotal) {
  // The buffer's bank 1 against itself one bank lower: three bytes differ.
  for (int32_t a = 0x12340; a < 0x12350; ++a) {
    m.memory.buffer().Set(a, 0x33);
    m.memory.buffer().Set(a - 0x10000, 0x33);
  }
  m.memory.buffer().Set(0x12345, 0xFF);
  m.memory.buffer().Set(0x12347, 0x0A);
  // This difference is made on the memory side, so the line for 234Fh also shows that the buffer's
  // byte is listed first and the memory's second.
  m.memory.buffer().Set(0x0234F, 0x00);
  // Buffer address 12345h is linear 52345h and is listed as 5000:2345; the memory side,
  // 4000h:2345h, is buffer address 2345h.
  EXPECT_TRUE(Run(CompareMemory, "12340\r1234f\r4000\r2340\r "));
  EXPECT_EQ(Row(17), "Buf:5000:2345  FF  33  Mem:4000:2345");
  EXPECT_EQ(Row(18), "Buf:5000:2347  0A  33  Mem:4000:2347");
  EXPECT_EQ(Row(19), "Buf:5000:234F  33  00  Mem:4000:234F");
  EXPECT_EQ(Row(20), "total error bytes = 3");
  EXPECT_EQ(Row(21), "");
  EXPECT_EQ(Row(25), "<press any key..>");
}

TEST_F(MemoryCommandsTest, CompareOfARangeWithItselfListsNothing) {
  FillWithAddresses();
  EXPECT_TRUE(Run(CompareMemory, "8000\rffff\r4000\r8000\r "));
  // Without a difference the total line is left out too.
  for (int row = 16; row < 25; ++row) EXPECT_EQ(Row(row), "") << row;
}

TEST_F(MemoryCommandsTest, CompareFollowsTheMemoryPastTheTopOfTheMegabyte) {
  // Adding one makes a byte that surely differs, even where it wraps from FFh to 0. The middle
  // byte is made equal and must not be listed.
  m.memory.buffer().Set(0, static_cast<uint8_t>(pattern.Read(0xFFFFE) + 1));
  m.memory.buffer().Set(1, pattern.Read(0xFFFFF));
  m.memory.buffer().Set(2, static_cast<uint8_t>(pattern.Read(0x00000) + 1));
  EXPECT_TRUE(Run(CompareMemory, "0\r2\rf000\rfffe\r "));
  auto hex = [](uint8_t byte) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string{kDigits[byte >> 4], kDigits[byte & 0xF]};
  };
  EXPECT_EQ(Row(17), "Buf:4000:0000  " + hex(m.memory.buffer().Get(0)) + "  " +
                         hex(pattern.Read(0xFFFFE)) + "  Mem:F000:FFFE");
  // The third byte lies past F000h:FFFFh: the offset returns to 0 and the segment steps by 1000h,
  // wrapping from F000h to 0000h.
  EXPECT_EQ(Row(18), "Buf:4000:0002  " + hex(m.memory.buffer().Get(2)) + "  " +
                         hex(pattern.Read(0x00000)) + "  Mem:0000:0000");
  EXPECT_EQ(Row(19), "total error bytes = 2");
}

TEST_F(MemoryCommandsTest, ALongListingScrollsWithEveryLineInOrder) {
  // Forty differences: buffer bytes 0 to 27h against a memory of zeros below 40000h.
  m.memory.UseSystemMemory(nullptr);
  for (int32_t a = 0; a < 40; ++a) m.memory.buffer().Set(a, 0xEE);
  EXPECT_TRUE(Run(CompareMemory, "0\r27\r0\r100\r "));
  // Rows 1 to 23 hold differences 18 to 40, in order; the total follows on row 24.
  for (int row = 1; row <= 23; ++row) {
    // Row 1 holds the 18th difference, offset 17 or 11h, against memory 0111h; row 23 holds the
    // last, offset 39 or 27h.
    const int offset = 17 + row - 1;
    char expected[64];
    std::snprintf(expected, sizeof expected, "Buf:4000:%04X  EE  00  Mem:0000:%04X", offset,
                  0x100 + offset);
    EXPECT_EQ(Row(row), expected) << row;
  }
  // The total is printed in hex: 28h is forty.
  EXPECT_EQ(Row(24), "total error bytes = 28");
  EXPECT_EQ(Row(25), "<press any key..>");
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
