// Read, blank check and verify through the whole operator's program on the simulated card:
// keys in; screen, bells, buffer and card traffic out.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/scenario_machine.h"
#include "testing/patterned_chip.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using sim::Chip;

using testing::kUntouched;

// A result row as the 31 columns from its start show it.
std::string ResultRow(std::string text) {
  // Padding makes the comparison cover the whole row, so anything left behind the text fails it.
  // The "ok" text has 19 columns and gets 12 blanks; an error row has 26 columns before a count of
  // up to five digits.
  text.resize(31, ' ');
  return text;
}
using testing::kEsc;

// The operator's program on the simulated card, the buffer filled with a marker byte.
struct SimMachine : testing::ScenarioMachine {
  // Filled before any key is run, so a byte that still holds the marker afterwards was not written
  // by the operation.
  SimMachine() { memory.buffer().Fill(kUntouched); }

  uint8_t Buffer(int32_t address) const { return memory.buffer().Get(address); }
  // Compared between two runs: equal counts mean that the extra keys of the longer one caused no
  // card traffic.
  size_t CardAccesses() const { return card.trace().size(); }
};

// Each test builds its chips once and runs them on as many machines as it compares.
using Setup = void (*)(SimMachine&);

// The chips go in before the first key. Each call starts a new machine, so two runs whose keys
// differ only at the end can be compared to see what the last keys did.
std::unique_ptr<SimMachine> RunOn(Setup setup, std::string_view keys) {
  auto m = std::make_unique<SimMachine>();
  setup(*m);
  m->Run(keys);
  return m;
}

void PatternedIn1(SimMachine& m) {
  m.card.Insert(1, testing::PatternedChip(6));
}

TEST(DeviceOpsScenario, ReadPutsTheChipInTheBufferAndItsSumInThePanelThenTheBanner) {
  // The keys choose the type, open the read and answer its prompt. The run ends with the read's
  // panel still on the screen.
  const auto m = RunOn(PatternedIn1, "6ry");
  EXPECT_EQ(m->Panel(9, 1, 6), "Read :");
  EXPECT_EQ(m->Panel(2, 8, 22), "Ready (Yes/Set/<ESC>)?");
  EXPECT_EQ(m->Panel(2, 9, 10), "Read...OK!");
  EXPECT_EQ(m->Panel(2, 19, 15), std::string(15, ' ')) << "please-wait removed";
  EXPECT_EQ(m->Panel(26, 6, 5), "EE28 ");
  EXPECT_EQ(m->context.state.CheckSum, 0xEE28);
  for (int32_t a = 0; a < 0x2000; ++a)
    ASSERT_EQ(m->Buffer(a), testing::PatternByte(a)) << std::hex << a;
  // The chip has 2000h bytes, so this is the first one behind its image.
  EXPECT_EQ(m->Buffer(0x2000), kUntouched);
  EXPECT_EQ(m->card.latch_c(), 0xFF) << "card released";

  // The banner is looked at after ESC has led back to the main menu, which takes a second run.
  const auto back = RunOn(PatternedIn1, std::string("6ry") + kEsc);
  EXPECT_EQ(back->console.screen().Text(74, 3, 5), "EE28 ");
  EXPECT_EQ(back->console.screen().Text(7, 4, 23), "***    Main  Menu   ***");
}

// The sum keeps the low 16 bits. A blank 2764 gives 2000h * FFh = 1FE000h, shown as E000; type 15
// gives 20000h * FFh = 1FE0000h, shown as 0. A sum of 0 therefore does not show that anything was
// read, and the cells are compared too.
TEST(DeviceOpsScenario, BlankChipsGiveTheirTypesCheckSums) {
  const struct {
    char key;
    int type;
    const char* sum;
  } cases[] = {{'1', 1, "F800 "}, {'6', 6, "E000 "}, {'C', 12, "0    "}, {'F', 15, "0    "}};
  for (const auto& k : cases) {
    SimMachine m;
    m.card.Insert(1, testing::ChipOfType(k.type));
    m.Run(std::string(1, k.key) + "ry");
    EXPECT_EQ(m.Panel(26, 6, 5), k.sum) << k.key;
    const int32_t size = m.card.ChipIn(1)->size();
    for (int32_t a = 0; a < size; ++a) ASSERT_EQ(m.Buffer(a), 0xFF) << k.key << std::hex << a;
    // A chip as large as the buffer has no byte behind it to look at.
    if (size < MemoryBuffer::kSize) {
      EXPECT_EQ(m.Buffer(size), kUntouched) << k.key;
    }
  }
}

TEST(DeviceOpsScenario, SetReadsARangeAbove0AtOnceToTheNewBufferStart) {
  // The three answers are the chip's first address, its last one, which is included, and the
  // buffer's start: 100h bytes go to 2000h-20FFh.
  const auto m = RunOn(PatternedIn1, "6rs100\r1FF\r2000\r");
  const GlobalState& s = m->context.state;
  EXPECT_EQ(s.EpromStart, 0x100);
  EXPECT_EQ(s.EpromEnd, 0x1FF);
  EXPECT_EQ(s.BufferStart, 0x2000);
  EXPECT_EQ(m->Panel(2, 9, 10), "Read...OK!") << "no Y needed after the range dialogue";
  EXPECT_EQ(m->Panel(26, 6, 5), "7FE5 ");
  for (int32_t i = 0; i < 0x100; ++i)
    ASSERT_EQ(m->Buffer(0x2000 + i), testing::PatternByte(0x100 + i)) << i;
  // The bytes just before and just after the target show that the range is not off by one at
  // either end.
  EXPECT_EQ(m->Buffer(0x1FFF), kUntouched);
  EXPECT_EQ(m->Buffer(0x2100), kUntouched);
}

TEST(DeviceOpsScenario, AReadToC000hGoesOnInTheUpperBank) {
  const auto m =
      RunOn([](SimMachine& sm) { sm.card.Insert(1, testing::PatternedChip(10)); }, "ars\r\rC000\r");
  // The two empty answers keep the whole chip, 8000h bytes, which from C000h fill the buffer up to
  // 13FFFh.
  EXPECT_EQ(m->Panel(26, 6, 5), "BDA0 ");
  for (int32_t a = 0; a < 0x8000; ++a)
    ASSERT_EQ(m->Buffer(0xC000 + a), testing::PatternByte(a)) << a;
  // Chip address 4000h lands at C000h + 4000h = 10000h, the first address that does not fit in 16
  // bits.
  EXPECT_EQ(m->Buffer(0x10000), testing::PatternByte(0x4000));
  EXPECT_EQ(m->Buffer(0xBFFF), kUntouched);
  EXPECT_EQ(m->Buffer(0x14000), kUntouched);
}

TEST(DeviceOpsScenario, AVerifyFromC000hComparesAcrossTheBankBoundary) {
  // Verify is given no range of its own: it goes on with the buffer start set for the read.
  // Compared from 0, the chip would meet marker bytes and fail.
  const auto m = RunOn([](SimMachine& sm) { sm.card.Insert(1, testing::PatternedChip(10)); },
                       std::string("ars\r\rC000\r") + kEsc + "vy");
  EXPECT_EQ(m->Panel(4, 11, 19), "NO.1 ---  ok   --- ");
  // One byte changed in the upper bank part of the image is found there.
  const auto changed = RunOn(
      [](SimMachine& sm) {
        Chip chip = testing::PatternedChip(10);
        // Inverting the byte makes it differ whatever the pattern holds there. The cast is needed
        // because ~ works on an int. The cell is compared with buffer address 10000h.
        chip.SetCell(0x4000, static_cast<uint8_t>(~testing::PatternByte(0x4000)));
        sm.card.Insert(1, testing::PatternedChip(10));
        sm.card.Insert(2, chip);
      },
      std::string("ars\r\rC000\r") + kEsc + "g2vy");
  EXPECT_EQ(changed->Panel(4, 11, 19), "NO.1 ---  ok   --- ");
  EXPECT_EQ(changed->Panel(4, 12, 27), "NO.2 --- error --- byte = 1");
}

TEST(DeviceOpsScenario, AOneByteRangeReadsAndComparesThatByteAlone) {
  const auto m = RunOn(PatternedIn1, "6rs123\r123\r\r");
  // With first and last address equal, the range is one byte and the sum is that byte's value.
  EXPECT_EQ(m->context.state.CheckSum, testing::PatternByte(0x123));
  EXPECT_EQ(m->Buffer(0), testing::PatternByte(0x123));
  EXPECT_EQ(m->Buffer(1), kUntouched);
  const auto verified = RunOn(PatternedIn1, std::string("6rs123\r123\r\r") + kEsc + "vy");
  EXPECT_EQ(verified->Panel(4, 11, 19), "NO.1 ---  ok   --- ");
}

// Socket 1 blank, 2 with one programmed byte, 3 blank, 4 with three.
void MixedGang(SimMachine& m) {
  // Sockets 2 and 4 must fail with different counts, so a result shown in the wrong row is
  // noticed.
  Chip one_byte = testing::ChipOfType(6), three_bytes = testing::ChipOfType(6);
  one_byte.SetCell(0x1234, 0x00);
  // The first cell, the last of the lower half and the last of all: a check that stops one cell
  // early would count two. 7Fh has a single bit programmed, which is enough to count.
  for (int32_t a : {0, 0xFFF, 0x1FFF}) three_bytes.SetCell(a, 0x7F);
  m.card.Insert(1, testing::ChipOfType(6));
  m.card.Insert(2, one_byte);
  m.card.Insert(3, testing::ChipOfType(6));
  m.card.Insert(4, three_bytes);
}

TEST(DeviceOpsScenario, BlankCheckOfAGangOfFourReportsEverySocketAndRingsPerFailure) {
  // The same keys without the final "y". Its bells are subtracted below, which leaves those of the
  // check itself: one each for sockets 2 and 4.
  const auto before = RunOn(MixedGang, "6g4b");
  const auto m = RunOn(MixedGang, "6g4by");
  EXPECT_EQ(m->Panel(9, 1, 13), "Blank check: ");
  EXPECT_EQ(m->Panel(2, 9, 17), "Blank checking...");
  EXPECT_EQ(m->Panel(4, 11, 31), ResultRow("NO.1 ---  ok   --- "));
  EXPECT_EQ(m->Panel(4, 12, 31), "NO.2 --- error --- byte = 1    ");
  EXPECT_EQ(m->Panel(4, 13, 31), ResultRow("NO.3 ---  ok   --- "));
  EXPECT_EQ(m->Panel(4, 14, 31), "NO.4 --- error --- byte = 3    ");
  // The row below the fourth socket stays empty.
  EXPECT_EQ(m->Panel(4, 15, 31), std::string(31, ' '));
  EXPECT_EQ(m->Panel(2, 19, 19), std::string(19, ' '));
  EXPECT_EQ(m->Bells() - before->Bells(), 2);
  EXPECT_EQ(m->Buffer(0), kUntouched);
  EXPECT_EQ(m->context.state.CheckSum, 0);
}

// A master in sockets 1 and 2, a copy with two wrong bytes in 3, a blank chip in 4.
void VerifyGang(SimMachine& m) {
  Chip bad = testing::PatternedChip(6);
  bad.SetCell(0x10, static_cast<uint8_t>(~testing::PatternByte(0x10)));
  // One flipped bit near the chip's end must count as a whole wrong byte.
  bad.SetCell(0x1FFE, static_cast<uint8_t>(testing::PatternByte(0x1FFE) ^ 1));
  m.card.Insert(1, testing::PatternedChip(6));
  m.card.Insert(2, testing::PatternedChip(6));
  m.card.Insert(3, bad);
  m.card.Insert(4, testing::ChipOfType(6));
}

TEST(DeviceOpsScenario, VerifyOfAGangOfFourAgainstAReadMaster) {
  // The master is read from socket 1 first, and the gang of four is set only for the verify.
  const std::string to_verify = std::string("6ry") + kEsc + "g4v";
  const auto before = RunOn(VerifyGang, to_verify);
  const auto m = RunOn(VerifyGang, to_verify + "y");
  EXPECT_EQ(m->Panel(8, 1, 8), "Verify :");
  EXPECT_EQ(m->Panel(2, 9, 13), "Verifying....");
  EXPECT_EQ(m->Panel(4, 11, 31), ResultRow("NO.1 ---  ok   --- "));
  EXPECT_EQ(m->Panel(4, 12, 31), ResultRow("NO.2 ---  ok   --- "));
  EXPECT_EQ(m->Panel(4, 13, 31), "NO.3 --- error --- byte = 2    ");
  // The count is in hexadecimal. The blank chip differs in 1FE2h of its 2000h bytes; the other 1Eh
  // are those where the pattern itself is FFh.
  EXPECT_EQ(m->Panel(4, 14, 31), "NO.4 --- error --- byte = 1FE2 ");
  EXPECT_EQ(m->Panel(2, 19, 19), std::string(19, ' '));
  EXPECT_EQ(m->Bells() - before->Bells(), 2);
  EXPECT_EQ(m->context.state.CheckSum, 0xEE28) << "verify leaves the sum";
  for (int32_t a = 0; a < 0x2000; ++a)
    ASSERT_EQ(m->Buffer(a), testing::PatternByte(a)) << std::hex << a;
}

TEST(DeviceOpsScenario, AFullyProgrammed27101CountsAll20000hBytes) {
  const auto m = RunOn(
      [](SimMachine& sm) {
        Chip chip = testing::ChipOfType(15);
        for (int32_t a = 0; a < chip.size(); ++a) chip.SetCell(a, 0x00);
        sm.card.Insert(1, chip);
      },
      "fby");
  // The largest count has five digits and fills the row to its last column. Kept in 16 bits it
  // would be 0.
  EXPECT_EQ(m->Panel(4, 11, 31), "NO.1 --- error --- byte = 20000");
}

TEST(DeviceOpsScenario, EscAtTheFirstPromptTouchesNeitherCardNorBuffer) {
  // This run stops in the main menu, so its card traffic is what the start and the choice of type
  // cause by themselves.
  const auto menu = RunOn(PatternedIn1, "6");
  for (const char* op : {"r", "b", "v"}) {
    const auto m = RunOn(PatternedIn1, std::string("6") + op + kEsc);
    EXPECT_EQ(m->CardAccesses(), menu->CardAccesses()) << op;
    EXPECT_EQ(m->context.state.CheckSum, 0) << op;
    EXPECT_EQ(m->console.screen().Text(74, 3, 5), "0    ") << op;
    EXPECT_EQ(m->console.screen().Text(7, 4, 23), "***    Main  Menu   ***") << op;
    for (int32_t a = 0; a < MemoryBuffer::kSize; ++a) ASSERT_EQ(m->Buffer(a), kUntouched) << op;
  }
}

void Patterned27101In1(SimMachine& m) {
  m.card.Insert(1, testing::PatternedChip(15));
}

// The range dialogue keeps the range within the buffer, but a file loaded or saved later can
// leave BufferStart where the whole chip no longer fits behind it.
std::unique_ptr<SimMachine> FromBufferStart1(void (*setup)(SimMachine&), std::string_view keys) {
  auto m = RunOn(setup, "f");
  // Set after the type is chosen and before the operation starts. From address 1, the chip's
  // 20000h bytes would end at 20000h, one past the buffer's last address 1FFFFh.
  m->context.state.BufferStart = 1;
  m->Continue(keys);
  return m;
}

TEST(DeviceOpsScenario, ARangePassingTheBufferEndIsRefusedBeforeTheCard) {
  for (const std::string op : {"r", "v"}) {
    // This run waits at the operation's prompt with the same BufferStart, so the differences below
    // come from the "y" alone: one bell and no card access.
    const auto prompt = FromBufferStart1(Patterned27101In1, op);
    const auto m = FromBufferStart1(Patterned27101In1, op + "y");
    EXPECT_EQ(m->Panel(2, 9, 34), "Range passes the buffer end       ") << op;
    EXPECT_EQ(m->Panel(2, 8, 22), "Ready (Yes/Set/<ESC>)?") << op;
    EXPECT_EQ(m->Panel(2, 19, 14), std::string(14, ' ')) << op << ": no please-wait";
    EXPECT_EQ(m->Bells() - prompt->Bells(), 1) << op;
    EXPECT_EQ(m->CardAccesses(), prompt->CardAccesses()) << op;
    EXPECT_EQ(m->context.state.CheckSum, 0) << op;
    for (int32_t a = 0; a < MemoryBuffer::kSize; ++a) ASSERT_EQ(m->Buffer(a), kUntouched) << op;
  }
  // The blank check reads only the card, so it runs from the same BufferStart.
  const auto blank = FromBufferStart1(Patterned27101In1, std::string("ry") + kEsc + "by");
  // The refused read wrote a longer text in this row. All 34 columns are compared, so a remainder
  // of it would show.
  EXPECT_EQ(blank->Panel(2, 9, 34), "Blank checking...                 ");
  // The patterned chip is not blank, so an error is expected; the count is left out of the
  // comparison.
  EXPECT_EQ(blank->Panel(4, 11, 26), "NO.1 --- error --- byte = ");
}

TEST(DeviceOpsScenario, AnyOtherKeyAtThePromptClearsTheResultsSilently) {
  // The same run without the last two keys: the results it left are what "x" and Enter must clear,
  // with no bell and no card access.
  const auto checked = RunOn(MixedGang, "6g4by");
  const auto m = RunOn(MixedGang, "6g4byx\r");
  // These rows hold the status text, the sockets' results and the please-wait text.
  for (int row = 9; row <= 19; ++row) {
    EXPECT_EQ(m->Panel(2, row, 34), std::string(34, ' ')) << "row " << row;
  }
  EXPECT_EQ(m->Panel(2, 8, 22), "Ready (Yes/Set/<ESC>)?");
  EXPECT_EQ(m->Bells(), checked->Bells());
  EXPECT_EQ(m->CardAccesses(), checked->CardAccesses());
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
