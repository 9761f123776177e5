// The command line's own pieces: the names a type goes by, hex numbers and ranges, the
// options each command takes or refuses, and --repeat on a chip whose bits fade.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "card/registers.h"
#include "cli/command_line.h"
#include "cli/outcome.h"
#include "cli/report.h"
#include "cli/run.h"
#include "cli/tray.h"
#include "cli/type_names.h"
#include "hardware/virtual_clock.h"
#include "reports/comparison.h"
#include "sim/sim_card.h"
#include "testing/patterned_chip.h"
#include "testing/temp_dir.h"
#include "testing/test_machine.h"

namespace kavor::cli {
namespace {
namespace KAVOR_UNITY_ID {

// A type's variants can share one key, as 2764A and 27C64 do with 7, and letters match in either
// case. The single keys of the type screen are names too, and come back in upper case.
TEST(TypeNamesTest, EveryNameOnTheTypeScreenAndEveryKeyNamesItsType) {
  const std::vector<std::pair<std::string, char>> cases{
      {"2716", '1'},   {"2716A", '2'},  {"27C16", '2'},  {"2732", '3'},   {"2732A", '4'},
      {"2732S", '5'},  {"27C32", '5'},  {"2764", '6'},   {"2764A", '7'},  {"27C64", '7'},
      {"27128", '8'},  {"27128A", '9'}, {"27C128", '9'}, {"27256", 'A'},  {"27256A", 'B'},
      {"27C256", 'B'}, {"27512", 'C'},  {"27512A", 'D'}, {"27C512", 'D'}, {"27100", 'E'},
      {"27101", 'F'},  {"27c256", 'B'}, {"1", '1'},      {"9", '9'},      {"a", 'A'},
      {"F", 'F'},
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(TypeKeyOf(name), key) << name;
  // 0 and G lie just outside the keys 1 to 9 and A to F, and a trailing space is not trimmed away.
  for (const std::string name : {"", "0", "G", "2765", "27C256 ", "2716AB", "VPP"}) {
    EXPECT_EQ(TypeKeyOf(name), std::nullopt) << "'" << name << "'";
  }
}

TEST(HexTest, NumbersAndRangesAsTheOptionsTakeThem) {
  // The second argument says whether a sign may stand in front: -F000 is taken with it, while -10
  // below is refused without it. A 0x prefix needs digits after it, and nine digits are too many.
  EXPECT_EQ(ParseHexNumber("1fFf", false), 0x1FFF);
  EXPECT_EQ(ParseHexNumber("0x100", false), 0x100);
  EXPECT_EQ(ParseHexNumber("-F000", true), -0xF000);
  EXPECT_EQ(ParseHexNumber("+10", true), 0x10);
  for (const std::string bad : {"", "-", "-10", "G", "12 ", "123456789", "0x"}) {
    EXPECT_EQ(ParseHexNumber(bad, false), std::nullopt) << "'" << bad << "'";
  }
  EXPECT_EQ(ParseAddressRange("100-1FF")->first, 0x100);
  EXPECT_EQ(ParseAddressRange("100-1FF")->last, 0x1FF);
  EXPECT_EQ(ParseAddressRange("5-5")->last, 5);
  // A range needs both ends, with the first not above the last, so 200-1FF fails while 5-5 is a
  // range of one address.
  for (const std::string bad : {"100", "200-1FF", "-100", "100-", "1-2-3", "x-1"}) {
    EXPECT_FALSE(ParseAddressRange(bad)) << bad;
  }
}

// Words are split at white space with no quoting, so an argument in these tests cannot contain a
// space. Messages go to streams that are dropped, and the tests look at the result alone.
Parsed Parse(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  std::ostringstream out, err;
  return ParseCommandLine("kavor", words, "", "1.0.0", out, err);
}

TEST(CommandLineTest, EachCommandTakesItsOwnOptionsAndRefusesOthersAsBadUsage) {
  struct Case {
    std::string line;
    int exit_code;  // when refused or answered
  };
  // Help and version also come back without a request, so the exit code tells an answered line
  // from a misused one.
  const Case refused[] = {
      {"", kExitUsage},
      {"read", kExitUsage},
      {"read -t 2764 -g 2", kExitUsage},
      {"read -t 2764 --repeat 2", kExitUsage},
      {"read -t 2764 --repeat 1", kExitUsage},
      {"blank -t 2764 -g 0", kExitUsage},
      {"blank -t 2764 -g 5", kExitUsage},
      {"blank -t 2764 --fast", kExitUsage},
      {"blank -t 2764 --range 10", kExitUsage},
      {"verify -t 2764", kExitUsage},
      {"verify -t 2764 --offset=12G x.bin", kExitUsage},
      {"write -t 2764 a.bin b.bin", kExitUsage},
      {"erase -t 2764", kExitUsage},
      {"--help", kExitOk},
      {"write --help", kExitOk},
      {"--version", kExitOk},
  };
  for (const Case& test : refused) {
    const Parsed parsed = Parse(test.line);
    EXPECT_FALSE(parsed.request) << test.line;
    EXPECT_EQ(parsed.exit_code, test.exit_code) << test.line;
  }
  const Parsed write = Parse(
      "write -t 27C256 -g 4 --fast --no-blank-check --range 100-1FF --offset=-F00 --tray "
      "--json -q --format ihex rom.hex");
  ASSERT_TRUE(write.request);
  const Request& r = *write.request;
  EXPECT_EQ(r.command, Command::kWrite);
  EXPECT_EQ(r.type, "27C256");
  EXPECT_EQ(r.gang, 4);
  EXPECT_TRUE(r.fast && r.no_blank_check && r.tray && r.json && r.quiet);
  EXPECT_EQ(r.range->first, 0x100);
  EXPECT_EQ(r.range->last, 0x1FF);
  EXPECT_EQ(r.offset, -0xF00);
  EXPECT_EQ(r.format, "ihex");
  EXPECT_EQ(r.file, "rom.hex");
  const Parsed read = Parse("read -t 27101 -o x.s19 --repeat 5");
  ASSERT_TRUE(read.request);
  EXPECT_EQ(read.request->command, Command::kRead);
  EXPECT_EQ(read.request->repeat, 5);
  EXPECT_EQ(read.request->output, "x.s19");
  EXPECT_EQ(read.request->gang, 1);
  EXPECT_FALSE(read.request->range);
}

// The simulated card with a chip whose charge is fading: the bits of `fading` read at random
// (seeded) at their addresses, on every read of the data port. The counter is followed from
// latch A as the card counts: held at 0 in reset, one step on each fall of the clock line.
class FadingCard : public Ports {
 public:
  // The card is timed on `clock`, which the machine's operations must wait on too.
  FadingCard(Clock& clock, std::map<int32_t, uint8_t> fading)
      : card_(clock), fading_(std::move(fading)) {}

  // Flips are applied after the card has answered and are masked, so a byte with mask 0x81 can
  // change in bits 7 and 0 alone. The generator advances on data reads of fading addresses only.
  uint8_t In(uint16_t port) override {
    const uint8_t value = card_.In(port);
    if (port != kCardBase + kDataInOffset) return value;
    const auto bits = fading_.find(address_);
    if (bits == fading_.end()) return value;
    return static_cast<uint8_t>(value ^ (bits->second & static_cast<uint8_t>(random_())));
  }
  void Out(uint16_t port, uint8_t value) override {
    card_.Out(port, value);
    if (port != kCardBase + kControlAOffset) return;
    // Reset wins over the clock, so a falling clock during reset counts nothing. Otherwise a step
    // needs the clock bit set in the previous write and clear in this one; rewriting latch A with
    // the clock unchanged leaves the address alone.
    if (value & kCounterReset) {
      address_ = 0;
    } else if ((last_a_ & kCounterClock) && !(value & kCounterClock)) {
      ++address_;
    }
    last_a_ = value;
  }
  sim::SimCard& card() { return card_; }

 private:
  sim::SimCard card_;
  std::map<int32_t, uint8_t> fading_;
  // The fixed seed makes the flips the same on every run. The test needs this: five random values
  // of one bit agree in 2 of 32 cases, and that bit would then not be listed as changed.
  std::mt19937 random_{2026};
  int32_t address_ = 0;
  uint8_t last_a_ = 0;
};

TEST(RepeatTest, FiveReadsKeepEachBitsMajorityAndListTheBitsThatChanged) {
  const std::map<int32_t, uint8_t> fading{{0x0123, 0x04}, {0x1000, 0x81}, {0x1FFF, 0x10}};
  VirtualClock clock;
  FadingCard fading_card(clock, fading);
  fading_card.card().Insert(1, testing::PatternedChip(6));
  testing::TestMachine m(&clock, Program::kProgrammer, kCountStepNs, &fading_card);
  std::ostringstream out, err;
  std::istringstream answers;
  Streams io{out, err, answers, false};
  testing::TempDir dir;
  const std::string file = (dir.path() / "read.bin").string();
  const Parsed parsed = Parse("read -t 2764 --repeat 5 --json -o " + file);
  ASSERT_TRUE(parsed.request);
  EXPECT_EQ(RunChipCommand(m.context, *parsed.request, io, nullptr), kExitChipFailed);
  const nlohmann::json report = nlohmann::json::parse(out.str());
  EXPECT_EQ(report["reads"], 5);
  EXPECT_FALSE(report["ok"]);
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> kept((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  ASSERT_EQ(kept.size(), 0x2000u);
  for (int32_t a = 0; a < 0x2000; ++a) {
    if (!fading.count(a)) {
      EXPECT_EQ(kept[a], testing::PatternByte(a)) << a;
    }
  }
  std::set<int32_t> changed;
  for (const auto& entry : report["changed"]) {
    const int32_t address = entry["address"];
    changed.insert(address);
    ASSERT_TRUE(fading.count(address)) << address;
    const uint8_t bits = entry["bits"];
    EXPECT_EQ(bits & ~fading.at(address), 0) << "only its fading bits changed: " << address;
    EXPECT_EQ(entry["values"].size(), 5u);
    // The byte kept is each bit's majority of the five values.
    int majority = 0;
    for (int bit = 0; bit < 8; ++bit) {
      int ones = 0;
      for (const auto& value : entry["values"]) ones += (value.get<int>() >> bit) & 1;
      if (ones >= 3) majority |= 1 << bit;
    }
    EXPECT_EQ(kept[static_cast<size_t>(address)], majority) << address;
    EXPECT_EQ(majority & ~fading.at(address), testing::PatternByte(address) & ~fading.at(address));
  }
  EXPECT_EQ(changed, (std::set<int32_t>{0x0123, 0x1000, 0x1FFF})) << report.dump();
  EXPECT_EQ(report["sockets"][0]["differing"], 3);
  EXPECT_EQ(report["sockets"][0]["ranges"],
            nlohmann::json::parse("[[291, 291], [4096, 4096], [8191, 8191]]"));
}

// However a run ends, kavor leaves the card idle in the order of the chip's family: the 2716
// family the voltage first, every other family the chip enables first; latch B last.
TEST(EndOfRunTest, TheCardIsLeftIdleInTheOrderOfTheChipsFamily) {
  const std::vector<PortAccess> voltage_first{
      {true, 0x394, 0x0F}, {true, 0x398, 0xFF}, {true, 0x396, 0xFF}};
  const std::vector<PortAccess> enables_first{
      {true, 0x398, 0xFF}, {true, 0x394, 0x0F}, {true, 0x396, 0xFF}};
  const struct {
    const char* command;
    const std::vector<PortAccess>& order;
  } runs[] = {
      {"blank -t 2716 --range 0-F", voltage_first},
      {"write -t 2716A --no-blank-check --range 0-0 one.bin", voltage_first},
      {"blank -t 2732 --range 0-F", enables_first},
      {"write -t 2764 --no-blank-check --range 0-0 one.bin", enables_first},
      {"verify -t 27256 --range 0-0 one.bin", enables_first},
      {"write -t 27512 --fast --no-blank-check --range 0-0 one.bin", enables_first},
      {"write -t 27101 --no-blank-check --range 0-0 one.bin", enables_first},
  };
  testing::TempDir dir;
  std::ofstream(dir.path() / "one.bin", std::ios::binary) << '\x5A';
  for (const auto& run : runs) {
    SCOPED_TRACE(run.command);
    testing::TestMachine m;
    std::ostringstream out, err;
    std::istringstream answers;
    Streams io{out, err, answers, false};
    std::string command = run.command;
    if (const size_t file = command.find("one.bin"); file != std::string::npos) {
      command.replace(file, 7, (dir.path() / "one.bin").string());
    }
    const Parsed parsed = Parse(command);
    ASSERT_TRUE(parsed.request);
    RunChipCommand(m.context, *parsed.request, io, nullptr);
    const std::vector<PortAccess>& accesses = m.ports.accesses();
    ASSERT_GE(accesses.size(), 3u);
    EXPECT_EQ(std::vector<PortAccess>(accesses.end() - 3, accesses.end()), run.order) << err.str();
  }
}

// The report of `outcome` for the command line `line`, and whether the card's pulses had
// real-time scheduling (none known on the bench).
std::string ReportOf(const RunOutcome& outcome, const std::string& line,
                     std::optional<bool> real_time = std::nullopt) {
  const Parsed parsed = Parse(line);
  EXPECT_TRUE(parsed.request) << line;
  if (!parsed.request) return "";
  std::ostringstream out, err;
  std::istringstream answers;
  Streams io{out, err, answers, false, "kavor", real_time};
  Report(outcome, *parsed.request, io);
  return out.str();
}

// The tray's prompt: Enter, or any answer but one that starts with q or Q, is the next gang.
TEST(TrayTest, AnAnswerThatStartsWithQEitherCaseEndsTheTray) {
  const struct {
    const char* answers;
    bool next;
  } rows[] = {
      {"\n", true},   {"x\n", true},     {"next\n", true},  {"q\n", false},
      {"Q\n", false}, {"quit\n", false}, {"Quit\n", false}, {"", false},  // no answer: the end
  };
  const Parsed parsed = Parse("blank -t 2764 --tray");
  ASSERT_TRUE(parsed.request);
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("answer '") + row.answers + "'");
    std::ostringstream out, err;
    std::istringstream answers(row.answers);
    Streams io{out, err, answers, false};
    Tray tray(io, *parsed.request);
    EXPECT_EQ(tray.AskForNextGang(), row.next);
  }
}

// The JSON report lists at most kListedRanges ranges of a socket and counts the others.
TEST(ReportTest, TheJsonListsTheFirstRangesAndCountsOnlyThoseLeftOut) {
  for (const size_t ranges :
       {size_t{0}, size_t{1}, kListedRanges, kListedRanges + 1, kListedRanges + 5}) {
    SCOPED_TRACE(std::to_string(ranges) + " ranges");
    RunOutcome outcome;
    outcome.command = Command::kVerify;
    outcome.type = "2764";
    outcome.range = {0, 0x1FFF};
    SocketOutcome& socket = outcome.verify.emplace_back();
    socket.socket = 1;
    for (size_t i = 0; i < ranges; ++i) {
      CountDifference(socket.comparison, static_cast<uint32_t>(2 * i), 0x00, 0xFF);
    }
    const nlohmann::json report =
        nlohmann::json::parse(ReportOf(outcome, "verify -t 2764 --json f.bin"));
    EXPECT_EQ(report["sockets"][0]["ranges"].size(), std::min(ranges, kListedRanges));
    EXPECT_EQ(report["sockets"][0]["more_ranges"],
              ranges > kListedRanges ? ranges - kListedRanges : 0);
    EXPECT_EQ(report["sockets"][0]["differing"], ranges);
  }
}

// Asked to stop at the fifth poll of the second socket's check: that socket is cut short.
int g_polls = 0;
bool StopInSocket2() {
  return ++g_polls == 0x10 + 5;
}

// A stop in the middle of a gang's check: the sockets before it checked, the one it cut short
// and those after it not, whatever they read so far; never "ok" for a socket not checked.
TEST(StopTest, ASocketAStopCutShortIsNeitherCheckedNorOk) {
  testing::TestMachine m;
  for (int socket = 1; socket <= 3; ++socket) m.card.Insert(socket, testing::ChipOfType(6));
  std::ostringstream out, err;
  std::istringstream answers;
  Streams io{out, err, answers, false};
  const Parsed parsed = Parse("blank -t 2764 -g 3 --range 0-F --json");
  ASSERT_TRUE(parsed.request);
  g_polls = 0;
  EXPECT_EQ(RunChipCommand(m.context, *parsed.request, io, StopInSocket2), kExitStopped);
  const nlohmann::json report = nlohmann::json::parse(out.str());
  EXPECT_EQ(report["stopped_at"], 5);
  ASSERT_EQ(report["sockets"].size(), 3u);
  const bool checked[] = {true, false, false};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("socket " + std::to_string(i + 1));
    EXPECT_EQ(report["sockets"][i]["checked"], checked[i]);
    EXPECT_EQ(report["sockets"][i]["ok"], checked[i]);
    EXPECT_EQ(report["sockets"][i]["differing"], 0);
  }
}

// A write's report says when its pulses had no real-time scheduling, and what grants it; on
// the bench (none known) and with the policy it says nothing of it. JSON tells it always.
TEST(ReportTest, AWriteWithoutRealTimeSchedulingSaysItsPulsesWereBestEffort) {
  const struct {
    std::optional<bool> real_time;
    bool said;
    const char* json;
  } rows[] = {{false, true, "false"}, {true, false, "true"}, {std::nullopt, false, "null"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.json);
    RunOutcome outcome;
    outcome.command = Command::kWrite;
    outcome.type = "2764";
    outcome.range = {0, 0xF};
    outcome.program.emplace();
    const std::string json = ReportOf(outcome, "write -t 2764 f.bin --json", row.real_time);
    EXPECT_EQ(nlohmann::json::parse(json)["real_time"].dump(), row.json);
    const std::string text = ReportOf(outcome, "write -t 2764 f.bin", row.real_time);
    EXPECT_EQ(text.find("  pulse timing was best-effort: no real-time scheduling was granted (run "
                        "as root, or give kavor cap_sys_nice as make install-caps and the "
                        "package do)\n") != std::string::npos,
              row.said)
        << text;
  }
}

// A file with gaps gives fewer bytes than its range holds: the report says how many, the rest
// being the blank chip's FFh; a file that gives them all, or none asked of it, says nothing.
TEST(ReportTest, AFileWithGapsIsToldHowManyBytesItGives) {
  const struct {
    std::optional<uint64_t> file_bytes;
    const char* line;  // nullptr: none
  } rows[] = {
      {std::nullopt, nullptr},
      {16, nullptr},
      {5, "  the file gives 5 of the range's 16 bytes; the others are FFh\n"},
  };
  for (const auto& row : rows) {
    RunOutcome outcome;
    outcome.command = Command::kVerify;
    outcome.type = "2764";
    outcome.range = {0, 0xF};
    outcome.file_bytes = row.file_bytes;
    const std::string text = ReportOf(outcome, "verify -t 2764 --range 0-F f.hex");
    if (row.line == nullptr) {
      EXPECT_EQ(text.find("the file gives"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find(row.line), std::string::npos) << text;
    }
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::cli
