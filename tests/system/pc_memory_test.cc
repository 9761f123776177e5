// The real-mode address space: where the buffer and the transfer area lie, segment:offset
// arithmetic, and the machine's own memory read through a device file.
#include "system/pc_memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "system/dev_mem.h"
#include "testing/temp_dir.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// Gives each address the low byte of its number plus one, so a value read shows which address was
// asked for: 68000h gives 01h, and an address ending in FFh wraps to 00h.
class CountingMemory : public SystemMemory {
 public:
  uint8_t Read(uint32_t linear) const override { return static_cast<uint8_t>(linear + 1); }
};

TEST(PcMemoryTest, SegmentAndOffsetGiveTheLinearAddressWrappingAtOneMegabyte) {
  struct Case {
    int32_t segment, offset;
    uint32_t linear;
  };
  // Linear is segment * 16 + offset, kept to 20 bits: FFFFh:0010h is FFFF0h + 10h = 100000h, which
  // becomes 0, and FFFFh:FFFFh is 10FFEFh, which becomes 0FFEFh.
  const std::vector<Case> cases{
      {0x4000, 0x0000, 0x40000},  {0x5000, 0xFFFF, 0x5FFFF}, {0xF000, 0xFFFF, 0xFFFFF},
      {0xFFFF, 0x000F, 0xFFFFF},  {0xFFFF, 0x0010, 0x00000}, {0xFFFF, 0xFFFF, 0x0FFEF},
      {0x10000, 0x0005, 0x00005},  // a segment counted past FFFFh keeps its low 16 bits
  };
  for (const Case& test : cases) {
    EXPECT_EQ(PcMemory::Linear(test.segment, test.offset), test.linear)
        << std::hex << test.segment << ":" << test.offset;
  }
}

TEST(PcMemoryTest, TheBufferAndTheTransferAreaAreTheirOwnBytesTheRestIsTheMachines) {
  const auto memory = std::make_unique<PcMemory>();
  memory->buffer().Set(0, 0xA1);
  // The first and last bytes of each area are marked to pin its bounds: 40000h + 1FFFFh = 5FFFFh
  // here, and 60000h + 7FFFh = 67FFFh for the transfer area.
  memory->buffer().Set(0x1FFFF, 0xA2);
  memory->transfer_area()[0] = 0xB1;
  memory->transfer_area()[0x7FFF] = 0xB2;
  EXPECT_EQ(memory->Read(0x3FFFF), 0);  // no source: zero
  CountingMemory machine;
  memory->UseSystemMemory(&machine);
  EXPECT_EQ(memory->Read(0x40000), 0xA1);
  EXPECT_EQ(memory->Read(0x5FFFF), 0xA2);
  EXPECT_EQ(memory->Read(0x60000), 0xB1);
  EXPECT_EQ(memory->Read(0x67FFF), 0xB2);
  EXPECT_EQ(memory->Read(0x3FFFF), 0x00);  // (3FFFFh + 1) & FFh
  // The first address past the transfer area; 01h can come only from the machine, as an address
  // without a source reads zero.
  EXPECT_EQ(memory->Read(0x68000), 0x01);
  EXPECT_EQ(memory->Read(0xFFFFF), 0x00);
  EXPECT_EQ(memory->Read(0x00010), 0x11);
}

TEST(DevMemTest, ReadsBytesAtTheirPositionAndZeroWhereTheDeviceGivesNone) {
  testing::TempDir dir;
  const auto path = dir.path() / "mem";
  // Three bytes fill offsets 0 to 2, so offset 3 is the first past the end.
  testing::WriteFile(path, {0x12, 0x34, 0x56});
  const Result<std::unique_ptr<DevMem>> memory = DevMem::Open(path.c_str());
  ASSERT_TRUE(memory) << memory.message();
  EXPECT_EQ((*memory)->Read(0), 0x12);
  EXPECT_EQ((*memory)->Read(2), 0x56);
  EXPECT_EQ((*memory)->Read(3), 0x00);
  EXPECT_EQ((*memory)->Read(0xFFFFF), 0x00);
}

TEST(DevMemTest, AFileThatCannotBeOpenedIsAFailureWithItsReason) {
  testing::TempDir dir;
  const Result<std::unique_ptr<DevMem>> memory = DevMem::Open((dir.path() / "none").c_str());
  ASSERT_FALSE(memory);
  EXPECT_EQ(memory.failure().error_number, ENOENT);
  // The message must name the path that failed, beside the error number.
  EXPECT_NE(memory.message().find("none"), std::string::npos);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
