// Write and Copy through the whole operator's program on the simulated card: keys in;
// screens, bells, chips, pulses and recorded faults out.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "card/registers.h"
#include "support/card_ports.h"
#include "support/scenario_machine.h"
#include "support/screen_checks.h"
#include "testing/patterned_chip.h"
#include "testing/pulse_trace.h"
#include "types/catalogue.h"
#include "ui/frame.h"
#include "ui/hex.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using sim::Chip;
using sim::TraceEntry;

using testing::kEsc;
using namespace card_ports;

// Scattered bytes, about one in sixteen of them FFh.
uint8_t Pattern(int32_t address) {
  const auto h = static_cast<uint8_t>((static_cast<uint32_t>(address) * 2654435761u) >> 13);
  return (h & 0x0F) == 0x0F ? 0xFF : h;
}

// A message row as columns 2 to 38 of the panel show it.
std::string Row(std::string text) {
  text.resize(37, ' ');
  return text;
}
const std::string kBlankRow = Row("");

struct Bench : testing::ScenarioMachine {
  void FillBuffer(int32_t from, int32_t count, const std::function<uint8_t(int32_t)>& byte) {
    for (int32_t i = 0; i < count; ++i) memory.buffer().Set(from + i, byte(i));
  }

  // The message area, rows 8 to 19.
  std::vector<std::string> MessageRows() const {
    std::vector<std::string> rows;
    for (int row = 8; row <= 19; ++row) rows.push_back(Panel(2, row, 37));
    return rows;
  }

  // Card accesses from trace position `from` on.
  std::vector<TraceEntry> TraceFrom(size_t from) const {
    return {card.trace().begin() + static_cast<std::ptrdiff_t>(from), card.trace().end()};
  }
  size_t TraceSize() const { return card.trace().size(); }

  // The recorded faults.
  const std::vector<sim::Fault>& Faults() const { return card.faults(); }
};

int Count(const std::vector<TraceEntry>& trace, const std::function<bool(const TraceEntry&)>& is) {
  int n = 0;
  for (const TraceEntry& e : trace) n += is(e) ? 1 : 0;
  return n;
}
// Program pulses: each cycle starts by driving the data; trial pulses also write the data.
int Pulses(const std::vector<TraceEntry>& trace) {
  return Count(trace, [](const TraceEntry& e) {
    return e.write && e.port == kB && (e.value & kDataDrive) == 0;
  });
}
int DataWrites(const std::vector<TraceEntry>& trace) {
  return Count(trace, [](const TraceEntry& e) { return e.write && e.port == kDataOut; });
}
// Times the programming voltage was switched on: VppIdle cleared.
int VoltageSwitchOns(const std::vector<TraceEntry>& trace) {
  int n = 0;
  uint8_t a = kIdleA;
  for (const TraceEntry& e : trace) {
    if (!e.write || e.port != kA) continue;
    n += (a & kVppIdle) && !(e.value & kVppIdle) ? 1 : 0;
    a = e.value;
  }
  return n;
}
bool VoltageOff(const Bench& b) {
  return (b.card.latch_a() & (kVppSwitch | kVcc6Switch)) == 0 && (b.card.latch_a() & kVppIdle);
}

// --- Screens ---------------------------------------------------------------------------

TEST(WriteScenario, ThePanelRowsOfEveryStepOfAWrite) {
  // A gang of two 2764s: the buffer's first 20h bytes to program, the rest FFh.
  auto setup = [](Bench& b) {
    b.card.Insert(1, testing::ChipOfType(6));
    b.card.Insert(2, testing::ChipOfType(6));
    b.FillBuffer(0, 0x2000, [](int32_t a) { return a < 0x20 ? Pattern(a) : uint8_t{0xFF}; });
  };
  const std::vector<std::string> prompt_only{Row("Ready (Auto/Yes/Set/<ESC>)?"),
                                             kBlankRow,
                                             kBlankRow,
                                             kBlankRow,
                                             kBlankRow,
                                             kBlankRow,
                                             kBlankRow,
                                             kBlankRow,
                                             kBlankRow,
                                             kBlankRow,
                                             kBlankRow,
                                             kBlankRow};
  {
    Bench b;
    setup(b);
    b.Run("6g2w");
    EXPECT_EQ(b.Panel(1, 1, 22), "\xDA\xC4\xC4\xC4\xC4\xC4  Write Eprom :\xC4");
    EXPECT_EQ(b.MessageRows(), prompt_only);
    EXPECT_TRUE(testing::ShowsAt(b.screen(), 49, 5, "Write Eprom :", kYellow, kBlue));
    EXPECT_TRUE(
        testing::ShowsAt(b.screen(), 42, 12, "Ready (Auto/Yes/Set/<ESC>)?", kYellow, kBlue));
  }
  {
    // In the middle of the programming, at address 10h.
    Bench b;
    setup(b);
    std::vector<std::string> mid_run;
    int bells_before = -1;
    b.console.OnKeyPoll([&] {
      if (bells_before < 0) bells_before = b.Bells();
      if (mid_run.empty() && b.state().Address == 0x10) mid_run = b.MessageRows();
    });
    b.Run("6g2wy");
    const std::vector<std::string> expected_mid{
        Row("Ready (Auto/Yes/Set/<ESC>)?"),
        Row("programming..."),
        kBlankRow,
        kBlankRow,
        kBlankRow,
        kBlankRow,
        kBlankRow,
        kBlankRow,
        kBlankRow,
        kBlankRow,
        kBlankRow,
        Row("<Esc>= Break                  10"),
    };
    EXPECT_EQ(mid_run, expected_mid);
    const std::vector<std::string> after{
        Row("Ready (Auto/Yes/Set/<ESC>)?"),
        Row("programming..."),
        Row("Verifying....."),
        Row("  NO.1 ---  ok   --- "),
        Row("  NO.2 ---  ok   --- "),
        kBlankRow,
        kBlankRow,
        kBlankRow,
        kBlankRow,
        kBlankRow,
        kBlankRow,
        kBlankRow,
    };
    EXPECT_EQ(b.MessageRows(), after);
    EXPECT_EQ(b.Bells(), bells_before) << "a good run rings no bell";
    for (const auto& [column, row, text] :
         std::vector<std::tuple<int, int, std::string>>{{42, 13, "programming..."},
                                                        {42, 14, "Verifying....."},
                                                        {44, 15, "NO.1 ---  ok   --- "},
                                                        {42, 23, std::string(20, ' ')}}) {
      EXPECT_TRUE(testing::ShowsAt(b.screen(), column, row, text, kYellow, kBlue));
    }
  }
  {
    // Auto with socket 2 not blank: the check's rows, one bell, the prompt again.
    Bench b;
    setup(b);
    Chip used = testing::ChipOfType(6);
    used.SetCell(0x100, 0x00);
    used.SetCell(0x101, 0x00);
    b.card.Insert(2, used);
    b.Run("6g2w");
    const int bells_before = b.Bells();
    Bench a;
    setup(a);
    a.card.Insert(2, used);
    a.Run("6g2wa");
    const std::vector<std::string> expected{
        Row("Ready (Auto/Yes/Set/<ESC>)?"),
        Row("Blank checking..."),
        kBlankRow,
        Row("  NO.1 ---  ok   --- "),
        Row("  NO.2 --- error --- byte = 2"),
        kBlankRow,
        kBlankRow,
        kBlankRow,
        kBlankRow,
        kBlankRow,
        kBlankRow,
        kBlankRow,
    };
    EXPECT_EQ(a.MessageRows(), expected);
    EXPECT_EQ(a.Bells() - bells_before, 1);
  }
}

TEST(CopyScenario, ThePanelRowsOfEveryStepOfACopy) {
  Bench b;
  b.card.Insert(1, testing::PatternedChip(6, Pattern));
  b.Run("6c");
  EXPECT_EQ(b.Panel(1, 1, 21), "\xDA\xC4\xC4\xC4\xC4\xC4  Copy Eprom :\xC4");
  std::vector<std::string> expected(12, kBlankRow);
  expected[0] = Row("Put  Master  Eprom  (Yes/<ESC>)?");
  EXPECT_EQ(b.MessageRows(), expected);
  EXPECT_TRUE(
      testing::ShowsAt(b.screen(), 42, 12, "Put  Master  Eprom  (Yes/<ESC>)?", kYellow, kBlue));

  // S is no answer to the master prompt; Y reads the master and shows the copy prompt on
  // row 9, over "Read...OK!", with the master's sum in the panel.
  Bench read;
  read.card.Insert(1, testing::PatternedChip(6, Pattern));
  read.Run("6csy");
  expected[1] = Row("Put Copy Eprom (Auto/Yes/<ESC>)?");
  EXPECT_EQ(read.MessageRows(), expected);
  EXPECT_TRUE(
      testing::ShowsAt(read.screen(), 42, 13, "Put Copy Eprom (Auto/Yes/<ESC>)?", kYellow, kBlue));
  EXPECT_EQ(read.Panel(26, 6, 5), FormatHex(testing::PatternCheckSum(0x2000, Pattern)));
  EXPECT_EQ(read.state().CheckSum, testing::PatternCheckSum(0x2000, Pattern));

  // S is no answer to the copy prompt either.
  Bench set;
  set.card.Insert(1, testing::PatternedChip(6, Pattern));
  set.Run("6cys");
  EXPECT_EQ(set.MessageRows(), expected);
  EXPECT_EQ(set.state().EpromEnd, 0x1FFF) << "no range dialogue";

  // After a copy the prompt returns over "programming...", the results below it.
  Bench run;
  run.card.Insert(1, testing::PatternedChip(6, Pattern));
  int bells = -1;
  run.console.TypeWhenWaiting("y", [&] {
    bells = run.Bells();
    run.card.Insert(1, testing::ChipOfType(6));
  });
  run.Run("6cy");
  expected[2] = Row("Verifying.....");
  expected[3] = Row("  NO.1 ---  ok   --- ");
  EXPECT_EQ(run.MessageRows(), expected);
  EXPECT_EQ(run.Bells(), bells);
  EXPECT_TRUE(testing::ShowsAt(run.screen(), 42, 23, std::string(37, ' '), kYellow, kBlue));
}

// --- Programming ---------------------------------------------------------------------------

// Chips up to 8 KiB are written whole; of the larger ones the top 1000h bytes, where every
// address line is high, so that the run stays short.
constexpr int32_t kLongestRange = 0x2000;

TEST(WriteScenario, EveryTypeAtBothSpeedsIsWrittenAndVerifiedOnAGangOfFourBlankChips) {
  for (const EpromType& type : TypeCatalogue()) {
    for (const char* speed : {"", "p"}) {
      SCOPED_TRACE(::testing::Message() << "type " << type.index << (*speed ? " Fast" : " Normal"));
      Bench b;
      b.card.SetTrace(false);
      for (int socket = 1; socket <= 4; ++socket)
        b.card.Insert(socket, testing::ChipOfType(type.index));
      const int32_t start = type.size() <= kLongestRange ? 0 : type.size() - 0x1000;
      b.FillBuffer(0, type.size() - start, [&](int32_t i) { return Pattern(start + i); });
      std::string keys = std::string(1, type.key) + speed + "g4w";
      if (start > 0) {
        // S programs at once: the range from `start` to the top (an empty end), buffer 0.
        std::string hex = FormatHex(start);
        keys += "s" + hex.substr(0, hex.find(' ')) + "\r\r\r";
      } else {
        keys += "a";
      }
      b.Run(keys);
      std::vector<uint8_t> expected(static_cast<size_t>(type.size()), 0xFF);
      for (int32_t a = start; a < type.size(); ++a) expected[static_cast<size_t>(a)] = Pattern(a);
      for (int socket = 1; socket <= 4; ++socket) {
        EXPECT_EQ(b.Panel(4, 10 + socket, 19), "NO." + std::to_string(socket) + " ---  ok   --- ");
        ASSERT_EQ(b.card.ChipIn(socket)->cells(), expected) << "socket " << socket;
      }
      for (const sim::Fault& f : b.Faults()) {
        ADD_FAILURE() << "fault of kind " << static_cast<int>(f.kind) << " at socket " << f.socket;
      }
      EXPECT_TRUE(VoltageOff(b));
    }
  }
}

// The lengths of the program pulses, from the data drive on to its off.
using testing::PulseLengthsNs;

TEST(WriteScenario, AByteNeedingThreePulsesGetsThreeTrialPulsesAndOneClosingPulse) {
  // A 2764A at Fast speed: 4 ms trial pulses, a 2 ms closing pulse; one byte to program, in
  // a gang of four whose socket 1 holds the weak byte.
  Bench b;
  Chip weak = testing::ChipOfType(7);
  weak.SetWeakByte(0x40, 3);
  b.card.Insert(1, weak);
  for (int socket = 2; socket <= 4; ++socket) b.card.Insert(socket, testing::ChipOfType(7));
  b.FillBuffer(0, 0x2000, [](int32_t a) { return a == 0x40 ? uint8_t{0x5A} : uint8_t{0xFF}; });
  b.Run("7pg4wy");
  EXPECT_EQ(PulseLengthsNs(b.card.trace()),
            (std::vector<int64_t>{4 * kMs, 4 * kMs, 4 * kMs, 2 * kMs}));
  EXPECT_EQ(DataWrites(b.card.trace()), 3) << "the data is written for each trial pulse";
  for (int socket = 1; socket <= 4; ++socket) {
    EXPECT_EQ(b.card.ChipIn(socket)->Cell(0x40), 0x5A) << socket;
    EXPECT_EQ(b.Panel(4, 10 + socket, 19), "NO." + std::to_string(socket) + " ---  ok   --- ");
  }
}

TEST(WriteScenario, AMarginalChipBehindAHealthySocket1FailsItsVerifyRowUntilASecondPass) {
  // The program decides on socket 1's read-back: a healthy chip there takes every byte at
  // the first trial pulse, so at Fast speed the weak bytes of the marginal chip in socket 2
  // get one trial and one closing pulse only, and its verify row says so. The next pass
  // gives them more.
  Bench b;
  b.card.Insert(1, testing::ChipOfType(7));
  Chip marginal = testing::ChipOfType(7);
  marginal.SetWeakShare(20);
  b.card.Insert(2, marginal);
  b.FillBuffer(0, 0x2000, [](int32_t a) { return static_cast<uint8_t>(a & 0x7F); });
  b.Run("7pg2wy");
  EXPECT_EQ(b.Panel(4, 11, 19), "NO.1 ---  ok   --- ");
  const std::string row = b.Panel(4, 12, 26);
  EXPECT_EQ(row.substr(0, 26), "NO.2 --- error --- byte = ") << row;
  const int32_t bad = std::stoi(b.Panel(30, 12, 5), nullptr, 16);
  EXPECT_GT(bad, 0x2000 / 10) << "about a fifth of the bytes are weak";
  EXPECT_LT(bad, 0x2000 / 3);
  EXPECT_EQ(b.Bells(), 1 + 3 + 2 + 1) << "the type screen, P, G, and the error row";

  // The same chips, written again from the main menu.
  b.Continue("wy");
  EXPECT_EQ(b.Panel(4, 11, 19), "NO.1 ---  ok   --- ");
  EXPECT_EQ(b.Panel(4, 12, 19), "NO.2 ---  ok   --- ") << "the second pass programs them";
  EXPECT_TRUE(b.Faults().empty());
}

TEST(WriteScenario, ADeadBitGetsTenTrialPulsesABellAndStopsTheProgramming) {
  // A 27256 at Fast speed (1 ms trial, no wait for the closing pulse): bytes 0 to FFh to
  // program, byte 80h with a bit that never programs.
  Bench b;
  Chip dead = testing::ChipOfType(10);
  dead.SetDeadBits(0x80, 0x01);
  b.card.Insert(1, dead);
  b.FillBuffer(0, 0x8000, [](int32_t a) { return a < 0x100 ? uint8_t(a & 0x7E) : uint8_t{0xFF}; });
  int bells = -1;
  b.console.OnKeyPoll([&] {
    if (bells < 0) bells = b.Bells();
  });
  b.Run("Apwy");
  const std::vector<TraceEntry>& run = b.card.trace();
  const std::vector<int64_t> lengths = PulseLengthsNs(run);
  ASSERT_EQ(lengths.size(), 0x80u * 2 + 10);
  EXPECT_EQ(std::vector<int64_t>(lengths.end() - 10, lengths.end()), std::vector<int64_t>(10, kMs))
      << "ten trial pulses and no closing pulse";
  EXPECT_EQ(DataWrites(run), 0x80 + 10);
  EXPECT_EQ(b.card.ChipIn(1)->Cell(0x7F), 0x7E);
  EXPECT_EQ(b.card.ChipIn(1)->Cell(0x80), 0x01);
  for (int32_t a = 0x81; a < 0x8000; ++a) ASSERT_EQ(b.card.ChipIn(1)->Cell(a), 0xFF) << a;
  // The verify finds byte 80h and the 7Fh bytes after it that were not programmed.
  EXPECT_EQ(b.Panel(4, 11, 29), "NO.1 --- error --- byte = 80 ");
  EXPECT_EQ(b.Bells() - bells, 2) << "one for the byte, one for the socket's row";
  EXPECT_EQ(VoltageSwitchOns(run), 1);
  EXPECT_TRUE(VoltageOff(b));
}

TEST(WriteScenario, FFhBytesGetNoPulseButThePassStillRunsOnceWithTheVoltage) {
  Bench b;
  b.card.Insert(1, testing::ChipOfType(6));
  b.FillBuffer(0, 0x2000, [](int32_t a) { return a == 0x1FFE ? uint8_t{0x12} : uint8_t{0xFF}; });
  b.Run("6wy");
  EXPECT_EQ(PulseLengthsNs(b.card.trace()), (std::vector<int64_t>{8 * kMs, 4 * kMs}));
  EXPECT_EQ(DataWrites(b.card.trace()), 1);
  EXPECT_EQ(VoltageSwitchOns(b.card.trace()), 1);
  EXPECT_TRUE(VoltageOff(b));
  EXPECT_EQ(b.Panel(4, 11, 19), "NO.1 ---  ok   --- ");
}

TEST(WriteScenario, AutoWithOneSocketNotBlankProgramsNothing) {
  Bench b;
  Chip used = testing::ChipOfType(6);
  used.SetCell(0x1000, 0x7F);
  for (int socket : {1, 2, 4}) b.card.Insert(socket, testing::ChipOfType(6));
  b.card.Insert(3, used);
  b.FillBuffer(0, 0x2000, Pattern);
  b.Run("6g4wa");
  EXPECT_EQ(VoltageSwitchOns(b.card.trace()), 0);
  EXPECT_EQ(Pulses(b.card.trace()), 0);
  EXPECT_EQ(b.Panel(4, 13, 27), "NO.3 --- error --- byte = 1");
  for (int socket : {1, 2, 4}) {
    EXPECT_EQ(b.card.ChipIn(socket)->cells(), testing::ChipOfType(6).cells()) << socket;
    EXPECT_EQ(b.Panel(4, 10 + socket, 19), "NO." + std::to_string(socket) + " ---  ok   --- ");
  }
  EXPECT_EQ(b.Panel(2, 8, 27), "Ready (Auto/Yes/Set/<ESC>)?");
}

TEST(WriteScenario, EscStopsAfterTheCurrentByteOtherKeysAreSwallowedAndTheVoltageIsOff) {
  Bench b;
  b.card.Insert(1, testing::ChipOfType(6));
  b.FillBuffer(0, 0x2000, [](int32_t a) { return uint8_t(a < 0x100 ? 0x00 : 0xFF); });
  // Esc at 23h, no multiple of 16: the keyboard is polled at every byte, not every 16th.
  bool at_23h_voltage_on = false;
  b.console.OnKeyPoll([&] {
    const int32_t address = b.state().Address;
    if (address == 0x08) b.console.Type("x");
    if (address == 0x23) {
      at_23h_voltage_on = (b.card.latch_a() & kVppSwitch) != 0;
      b.console.Type(kEsc);
    }
  });
  b.Run("6wy");
  EXPECT_TRUE(at_23h_voltage_on);
  for (int32_t a = 0; a <= 0x23; ++a) ASSERT_EQ(b.card.ChipIn(1)->Cell(a), 0x00) << a;
  for (int32_t a = 0x24; a < 0x2000; ++a) ASSERT_EQ(b.card.ChipIn(1)->Cell(a), 0xFF) << a;
  EXPECT_TRUE(VoltageOff(b));
  EXPECT_EQ(VoltageSwitchOns(b.card.trace()), 1);
  EXPECT_EQ(b.Panel(4, 11, 29), "NO.1 --- error --- byte = DC ") << "the verify still runs";
  EXPECT_EQ(b.Panel(2, 8, 27), "Ready (Auto/Yes/Set/<ESC>)?") << "x did not reach the prompt";
  EXPECT_EQ(b.console.KeysLeft(), 0u);
}

TEST(WriteScenario, TheAddressShownMovesOnEverySixteenBytesFromTheFirstMultiple) {
  Bench b;
  b.card.Insert(1, testing::ChipOfType(6));
  b.FillBuffer(0, 0x2000, [](int32_t) { return uint8_t{0xFF}; });
  std::vector<std::pair<int32_t, std::string>> shown;
  b.console.OnKeyPoll([&] {
    const std::string text = b.Panel(32, 19, 5);
    if (shown.empty() || shown.back().second != text) shown.emplace_back(b.state().Address, text);
  });
  b.Run("6ws5\r22\r\r");
  const std::vector<std::pair<int32_t, std::string>> expected{
      {5, "     "}, {0x10, "10   "}, {0x20, "20   "}};
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(b.Panel(32, 19, 5), "     ") << "blanked at the end of the pass";
}

TEST(CopyScenario, AGangOfThreeCopiesTheMasterFromSocket1AndASecondCopyReadsItNoMore) {
  Bench b;
  const Chip master = testing::PatternedChip(6, Pattern);
  b.card.Insert(1, master);
  b.card.Insert(2, testing::ChipOfType(6));
  b.card.Insert(3, testing::ChipOfType(6));
  b.card.Insert(4, testing::PatternedChip(7, Pattern));  // not in the gang: never touched
  size_t copy_from = 0, second_from = 0;
  b.console.TypeWhenWaiting("y", [&] {
    copy_from = b.TraceSize();
    b.card.Insert(1, testing::ChipOfType(6));
  });
  b.console.TypeWhenWaiting("y", [&] {
    second_from = b.TraceSize();
    for (int socket = 1; socket <= 3; ++socket) {
      EXPECT_EQ(b.card.ChipIn(socket)->cells(), master.cells()) << "first copy, socket " << socket;
      b.card.Insert(socket, testing::ChipOfType(6));
    }
  });
  b.Run("6g3cy");
  // The master read enables socket 1 alone.
  for (const TraceEntry& e :
       std::vector<TraceEntry>(b.card.trace().begin(), b.card.trace().begin() + copy_from)) {
    if (e.write && e.port == kC) {
      ASSERT_TRUE(e.value == 0xFF || e.value == 0xFE) << int{e.value};
    }
  }
  EXPECT_EQ(b.state().CheckSum, testing::PatternCheckSum(0x2000, Pattern));
  for (int socket = 1; socket <= 3; ++socket) {
    EXPECT_EQ(b.card.ChipIn(socket)->cells(), master.cells()) << "second copy, socket " << socket;
    EXPECT_EQ(b.Panel(4, 10 + socket, 19), "NO." + std::to_string(socket) + " ---  ok   --- ");
  }
  EXPECT_EQ(b.card.ChipIn(4)->cells(), testing::PatternedChip(7, Pattern).cells());
  EXPECT_EQ(b.Panel(4, 14, 19), std::string(19, ' '));
  // The second copy does what the first did without the master read: the same accesses.
  auto reads = [](const std::vector<TraceEntry>& trace) {
    return Count(trace, [](const TraceEntry& e) { return !e.write; });
  };
  const std::vector<TraceEntry> first(b.card.trace().begin() + copy_from,
                                      b.card.trace().begin() + second_from);
  const std::vector<TraceEntry> second = b.TraceFrom(second_from);
  EXPECT_EQ(reads(second), reads(first));
  EXPECT_EQ(Pulses(second), Pulses(first));
  EXPECT_EQ(VoltageSwitchOns(second), 1);
  for (int32_t a = 0; a < 0x2000; ++a) ASSERT_EQ(b.memory.buffer().Get(a), Pattern(a)) << a;
}

TEST(CopyScenario, EscAtTheMasterPromptReadsNothing) {
  Bench b;
  b.card.Insert(1, testing::PatternedChip(6, Pattern));
  b.Run("6");
  const size_t menu = b.TraceSize();
  b.Continue(std::string("c") + kEsc);
  EXPECT_EQ(b.TraceSize(), menu);
  EXPECT_EQ(b.state().CheckSum, 0);
  EXPECT_EQ(b.screen().Text(7, 4, 23), "***    Main  Menu   ***");
}

TEST(WriteScenario, ARangePassingTheBufferEndIsRefusedBeforeTheCardIsTouched) {
  for (const std::string keys : {"wy", "wa", "cy"}) {
    SCOPED_TRACE(keys);
    Bench b;
    b.card.Insert(1, testing::PatternedChip(15, Pattern));
    b.Run("f");
    b.state().BufferStart = 1;
    const size_t menu = b.TraceSize();
    const int bells = b.Bells();
    b.Continue(keys);
    EXPECT_EQ(b.TraceSize(), menu);
    EXPECT_EQ(b.Panel(2, 9, 27), "Range passes the buffer end");
    EXPECT_EQ(b.Bells() - bells, 1);
    EXPECT_EQ(b.state().CheckSum, 0);
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
