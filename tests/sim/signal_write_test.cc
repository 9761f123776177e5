// The signal path's writes to the card: modelled as every other write, with nothing
// allocated, and never inside an access the signal broke into.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "hardware/virtual_clock.h"
#include "sim/fault_report.h"
#include "sim/sim_card.h"
#include "testing/chip_of_type.h"
#include "testing/temp_dir.h"

// Every allocation of the test program is counted while `counting` is set.
namespace {
bool counting = false;
int allocations = 0;
}  // namespace

void* operator new(size_t size) {
  if (counting) ++allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, size_t) noexcept {
  std::free(block);
}

namespace kavor::sim {
namespace {
namespace KAVOR_UNITY_ID {

constexpr uint16_t kData = 0x392, kA = 0x394, kB = 0x396, kC = 0x398;

// A 2764 in socket 1 at 21 V: in program mode with its chip enable low, the counter at
// `address`, a pulse of data 00h running for `ms` (10 ms is long enough for any byte).
void PulseA2764(SimCard& card, VirtualClock& clock, int32_t address, int ms = 10) {
  card.Out(kC, 0xFF);
  card.Out(kB, 0x43);  // layout 3, outputs off, the data driven
  card.Out(kA, 0xB0);  // 6 V, the voltage on at 21 V, PGM low, the counter free
  for (int32_t a = 0; a < address; ++a) {
    card.Out(kA, 0xB1);
    card.Out(kA, 0xB0);  // a falling clock edge: the counter counts
  }
  card.Out(kData, 0x00);
  card.Out(kC, 0xFE);
  clock.DelayMs(ms);
}

// The 2764 family's idle order, through the signal path.
void IdleFromSignal(SimCard& card) {
  card.OutFromSignal(kC, 0xFF);
  card.OutFromSignal(kA, 0x0F);
  card.OutFromSignal(kB, 0xFF);
}

std::vector<uint8_t> Bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SignalWriteTest, APulseInProgressEndsAndItsByteGoesIntoTheImage) {
  testing::TempDir dir;
  const std::filesystem::path image = dir.path() / "socket1.bin";
  VirtualClock clock;
  SimCard card(clock);
  card.InsertBenchChip(1, image);
  PulseA2764(card, clock, 3);
  card.SetTrace(true);
  const int64_t pulses = card.pulse_starts();
  IdleFromSignal(card);
  EXPECT_EQ(card.ChipIn(1)->Cell(3), 0x00) << "the pulse took";
  // The missing image is made at its first byte, grown only to it.
  EXPECT_EQ(Bytes(image), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x00}));
  EXPECT_EQ(WrittenLines(card).size(), 1u);
  EXPECT_TRUE(card.faults().empty());
  EXPECT_EQ(card.pulse_starts(), pulses) << "the right order begins no pulse";
  EXPECT_TRUE(card.trace().empty()) << "the trace allocates: the signal path keeps out of it";
  EXPECT_EQ(card.latch_a(), 0x0F);
  EXPECT_EQ(card.latch_b(), 0xFF);
  EXPECT_EQ(card.latch_c(), 0xFF);
}

// B first sets layout Fh while the 2764's chip enable is low: the fault is recorded, told to
// a listener that is safe at a signal, and nothing is allocated on the way.
TEST(SignalWriteTest, AFaultOfTheSignalPathIsRecordedWithoutAllocating) {
  for (const bool safe : {true, false}) {
    SCOPED_TRACE(safe ? "a listener safe at a signal" : "a listener that is not");
    testing::TempDir dir;
    VirtualClock clock;
    SimCard card(clock);
    card.InsertBenchChip(1, dir.path() / "socket1.bin");
    PulseA2764(card, clock, 0);
    int told = 0;
    card.SetFaultListener([&told](const Fault&) { ++told; }, safe);
    allocations = 0;
    counting = true;
    card.OutFromSignal(kB, 0xFF);
    card.OutFromSignal(kC, 0xFF);
    card.OutFromSignal(kA, 0x0F);
    counting = false;
    EXPECT_EQ(allocations, 0);
    ASSERT_EQ(card.faults().size(), 1u);
    EXPECT_EQ(card.faults()[0].kind, FaultKind::kLayoutMismatch);
    EXPECT_EQ(card.faults()[0].latch_b, 0xFF);
    EXPECT_EQ(told, safe ? 1 : 0);
    EXPECT_EQ(card.FaultCount(FaultKind::kLayoutMismatch), 1);
  }
}

// The summary and the log line are made by hand into a buffer: the same text as the lines
// for standard error, and nothing allocated.
TEST(SignalWriteTest, TheEndReportIsMadeWithoutAllocating) {
  testing::TempDir dir;
  VirtualClock clock;
  SimCard card(clock);
  card.InsertBenchChip(1, dir.path() / "socket1.bin");
  PulseA2764(card, clock, 0);
  card.OutFromSignal(kB, 0xFF);
  IdleFromSignal(card);
  char buffer[4096];
  sim::Text out(buffer, sizeof buffer);
  allocations = 0;
  counting = true;
  AddEndReport(out, "programmer-sim: ", card);
  counting = false;
  EXPECT_EQ(allocations, 0);
  std::string expected;
  for (const auto& lines : {FaultSummary(card), WrittenLines(card)}) {
    for (const std::string& line : lines) expected += "programmer-sim: " + line + "\n";
  }
  EXPECT_EQ(std::string(out.view()), expected);
  EXPECT_NE(expected.find("chip enabled under a socket layout not made for it"), std::string::npos);
  EXPECT_NE(expected.find("written to"), std::string::npos);
}

// A crash in the middle of an access (here: a listener the access calls) finds the card
// busy: the latch takes the value, and nothing else is modelled.
TEST(SignalWriteTest, AWriteThatBreaksIntoAnAccessOnlySetsTheLatch) {
  VirtualClock clock;
  SimCard card(clock);
  card.Insert(1, testing::ChipOfType(6));
  PulseA2764(card, clock, 0);
  bool busy = false;
  card.SetFaultListener([&](const Fault&) {
    busy = card.busy();
    IdleFromSignal(card);
  });
  card.Out(0x391, 0x00);  // an odd port: a fault, and the listener
  EXPECT_TRUE(busy);
  EXPECT_EQ(card.latch_c(), 0xFF);
  EXPECT_EQ(card.latch_b(), 0xFF);
  EXPECT_EQ(card.ChipIn(1)->Cell(0), 0xFF) << "the pulse was not ended in the access";
  EXPECT_EQ(card.faults().size(), 1u) << "the layout Fh under an enabled chip was not seen";
  EXPECT_FALSE(card.busy());
}

// A chip whose first pulse is ended at a signal has no store for pulse time yet: that pulse
// alone decides, and a short one leaves the byte as it was.
TEST(SignalWriteTest, AFirstPulseEndedAtASignalCountsAlone) {
  for (const int ms : {10, 0}) {
    SCOPED_TRACE(ms);
    VirtualClock clock;
    SimCard card(clock);
    card.Insert(1, testing::ChipOfType(6));
    PulseA2764(card, clock, 0, ms);
    allocations = 0;
    counting = true;
    IdleFromSignal(card);
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(card.ChipIn(1)->Cell(0), ms == 10 ? 0x00 : 0xFF);
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::sim
