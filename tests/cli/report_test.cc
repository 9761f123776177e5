// kavor's output side: the JSON's keys and their types for every command, verify's values in
// text and JSON, -o - and an output file refused before the card, an output that cannot take
// the report, the program's own name in its messages, and the report's words.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/outcome.h"
#include "cli/report.h"
#include "cli/run.h"
#include "support/report_keys.h"
#include "testing/patterned_chip.h"
#include "testing/temp_dir.h"
#include "testing/test_machine.h"

namespace kavor::cli {
namespace {
namespace KAVOR_UNITY_ID {

using nlohmann::json;

// Splits the line on white space, with no quoting, so a path put into a line must hold no blank. A
// refused line is a non-fatal failure that shows the parser's complaint, and a default Request
// then stands in so that the test runs on.
Request Parsed(const std::string& line, const std::string& program = "kavor") {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  std::ostringstream out, err;
  // The type needs its cli:: here, since inside this function the plain name finds the function
  // itself.
  const cli::Parsed parsed = ParseCommandLine(program, words, "", "1.0.0", out, err);
  EXPECT_TRUE(parsed.request) << line << ": " << err.str();
  return parsed.request.value_or(Request{});
}

// A run of `line` on a test machine with the pattern in every socket; its output, complaints
// and exit status.
struct RunResult {
  std::string out;
  std::string err;
  int exit_code = 0;
  // Counted over the whole run; 0 shows that the command ended before it reached the card.
  size_t port_accesses = 0;
};

// Each call builds its own machine, so what a write leaves in the chips never reaches the next
// run. `answers` is all that the command can read as typed input.
RunResult RunLine(const std::string& line, const std::string& answers = "",
                  const char* program = "kavor") {
  testing::TestMachine m;
  for (int socket = 1; socket <= 4; ++socket) m.card.Insert(socket, testing::PatternedChip(6));
  std::ostringstream out, err;
  std::istringstream given(answers);
  Streams io{out, err, given, false, program};
  RunResult run;
  // The parser writes to streams of its own inside Parsed, so `err` below holds only what the
  // command itself said.
  run.exit_code = RunChipCommand(m.context, Parsed(line, program), io, nullptr);
  run.out = out.str();
  run.err = err.str();
  run.port_accesses = m.ports.accesses().size();
  return run;
}

// The lines of a run's output, each one JSON object.
std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  // json::parse throws on a line that is not JSON, an empty one included, so stray text in the
  // output fails the test.
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// A file of the pattern's first `size` bytes, with `changed` bytes put in.
std::string PatternFile(const testing::TempDir& dir, const std::string& name, int32_t size,
                        const std::map<int32_t, uint8_t>& changed = {}) {
  const std::string path = (dir.path() / name).string();
  // Binary, so that no byte of the pattern is translated as a line end. The file is closed on
  // return, before any run opens it.
  std::ofstream file(path, std::ios::binary);
  for (int32_t a = 0; a < size; ++a) {
    // The offset in the file is also the address in the pattern, so an unchanged file matches a
    // patterned chip read from 0. A changed address at or past `size` is left out.
    const auto put = changed.find(a);
    file.put(static_cast<char>(put != changed.end() ? put->second : testing::PatternByte(a)));
  }
  return path;
}

using report_keys::Always;
using report_keys::ExpectKeys;
using report_keys::ExpectReport;
using report_keys::KeyRow;
using report_keys::Kind;

// Each table covers one level only: here the tray is just an object, its own keys are checked with
// kTrayKeys, and the entries of its failed list with kFailedKeys.
const std::vector<KeyRow> kSummaryKeys{{"tray", Kind::kObject, Always},
                                       {"ok", Kind::kBool, Always},
                                       {"exit_status", Kind::kNumber, Always}};
const std::vector<KeyRow> kTrayKeys{{"gangs", Kind::kNumber, Always},
                                    {"chips_ok", Kind::kNumber, Always},
                                    {"chips_failed", Kind::kNumber, Always},
                                    {"failed", Kind::kArray, Always}};
const std::vector<KeyRow> kFailedKeys{{"gang", Kind::kNumber, Always},
                                      {"socket", Kind::kNumber, Always},
                                      {"why", Kind::kString, Always}};
const std::vector<KeyRow> kTypeKeys{{"key", Kind::kString, Always},
                                    {"names", Kind::kArray, Always},
                                    {"voltage", Kind::kNumber, Always},
                                    {"size", Kind::kNumber, Always},
                                    {"base_pulse_ms", Kind::kNumber, Always}};

// Runs each command on fresh patterned chips and checks its single JSON line, for passes that
// succeed and passes that fail.
TEST(JsonTest, EveryKeyOfEveryCommandIsThereWithItsType) {
  testing::TempDir dir;
  const std::string file = PatternFile(dir, "rom.bin", 0x100);
  const std::string changed = PatternFile(dir, "changed.bin", 0x100, {{0x10, 0x00}, {0x11, 0x01}});
  const std::string out = (dir.path() / "read.hex").string();
  // The statuses follow from the chips already holding the pattern: a blank check fails, and so
  // does a write that checks for blank first, while the same write without that check succeeds
  // because the file's bytes are there already. A split pairs the chip with other bytes of the
  // file, so even the unchanged file then fails.
  const struct {
    std::string line;
    int exit_code;
  } cases[] = {
      {"read -t 2764 --range 0-FF --json -o " + out, kExitOk},
      {"read -t 2764 --range 0-FF --repeat 3 --json", kExitOk},
      {"blank -t 2764 --range 0-FF -g 2 --json", kExitChipFailed},
      {"verify -t 2764 --range 0-FF --json " + file, kExitOk},
      {"verify -t 2764 --range 0-FF -g 3 --json " + changed, kExitChipFailed},
      {"write -t 2764 --range 0-FF --json " + file, kExitChipFailed},  // not blank
      {"write -t 2764 --range 0-FF --no-blank-check --json " + file, kExitOk},
      {"verify -t 2764 --range 0-7F --split 2:0 --json " + file, kExitChipFailed},
      {"write -t 2764 --range 0-3F --split 4:1:2 --no-blank-check --json " + file, kExitChipFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const RunResult run = RunLine(c.line);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    // Fatal, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    ExpectReport(lines[0], c.line);
    // The report's ok must agree with the exit status: true for kExitOk and false for a failed
    // chip.
    EXPECT_EQ(lines[0]["ok"], run.exit_code == kExitOk);
  }
}

TEST(JsonTest, ATraysGangsThenItsSummaryAndTheTypesList) {
  // The empty answer after the first gang asks for another and q ends the tray, so two gangs and
  // the summary make three lines.
  const RunResult run = RunLine("blank -t 2764 --range 0-F -g 2 --tray --json", "\nq\n");
  EXPECT_EQ(run.exit_code, kExitChipFailed);
  const std::vector<json> lines = JsonLines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  for (size_t i = 0; i < 2; ++i) ExpectReport(lines[i], "gang " + std::to_string(i + 1));
  const json& summary = lines[2];
  ExpectKeys(summary, kSummaryKeys, "", "the summary");
  ExpectKeys(summary["tray"], kTrayKeys, "", "the tray");
  EXPECT_EQ(summary["tray"]["gangs"], 2);
  // Nobody changes the chips between the gangs, so the same two sockets fail twice: 2 gangs of 2
  // chips give 4.
  EXPECT_EQ(summary["tray"]["chips_failed"], 4);  // the pattern is not blank
  for (const json& f : summary["tray"]["failed"]) ExpectKeys(f, kFailedKeys, "", "a failure");
  EXPECT_EQ(summary["ok"], false);
  EXPECT_EQ(summary["exit_status"], kExitChipFailed);

  // The types list needs no card, so ListTypes is called without a machine. Its JSON is parsed as
  // one document, not line by line.
  std::ostringstream out, err;
  std::istringstream none;
  Streams io{out, err, none, false};
  EXPECT_EQ(ListTypes(Parsed("types --json"), io), kExitOk);
  const json types = json::parse(out.str());
  ASSERT_EQ(types.size(), 15u);
  for (const json& type : types) ExpectKeys(type, kTypeKeys, "", "a type");
}

// verify lists its first differences with the chip's byte and the file's; --all-differences
// lists every one. The same values in JSON.
TEST(VerifyValuesTest, TheFirstDifferencesWithTheChipsByteAndTheFilesInTextAndJson) {
  testing::TempDir dir;
  std::map<int32_t, uint8_t> changed;
  // Twelve differences, three addresses apart, from 20h to 41h. Flipping one bit makes each byte
  // surely differ from the chip's: i = 9 gives address 3Bh with bit 1 flipped. The count must stay
  // above kKeptDifferences, or nothing would be held back and the subtraction for the "more" line
  // could wrap.
  for (int32_t i = 0; i < 12; ++i) {
    const int32_t address = 0x20 + 3 * i;
    changed[address] = static_cast<uint8_t>(testing::PatternByte(address) ^ (1 << (i % 8)));
  }
  const std::string file = PatternFile(dir, "rom.bin", 0x100, changed);
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "all differences" : "the first");
    const std::string options = all ? " --all-differences " : " ";
    const size_t listed = all ? changed.size() : kKeptDifferences;

    const RunResult text = RunLine("verify -t 2764 --range 0-FF" + options + file);
    EXPECT_EQ(text.exit_code, kExitChipFailed);
    size_t i = 0;
    // The map runs in ascending address order, so `i` is the place of a difference in verify's
    // list.
    for (const auto& [address, byte] : changed) {
      char line[64];
      std::snprintf(line, sizeof line, "    %04Xh: chip %02Xh, file %02Xh\n", address,
                    testing::PatternByte(address), byte);
      // Checked both ways: the first `listed` lines must be there, and the later ones must be
      // absent.
      EXPECT_EQ(text.out.find(line) != std::string::npos, i < listed) << line << text.out;
      ++i;
    }
    const std::string more = "    and " + std::to_string(changed.size() - kKeptDifferences) +
                             " more (--all-differences lists them)\n";
    // The line that counts the rest may appear only when some were held back.
    EXPECT_EQ(text.out.find(more) != std::string::npos, !all) << text.out;

    const RunResult report = RunLine("verify -t 2764 --range 0-FF --json" + options + file);
    const json socket = json::parse(report.out)["sockets"][0];
    ASSERT_EQ(socket["differences"].size(), listed);
    // The count is in the report even when every difference is listed, and is then 0.
    EXPECT_EQ(socket["more_differences"], changed.size() - listed);
    i = 0;
    for (const auto& [address, byte] : changed) {
      if (i == listed) break;
      // Whole objects are compared, so a further key would fail as well. The addresses and bytes
      // are numbers here, where the text has hex.
      EXPECT_EQ(socket["differences"][i], (json{{"address", address},
                                                {"read", testing::PatternByte(address)},
                                                {"expected", byte}}));
      ++i;
    }
  }
}

// -o - puts read's file on the output, and the report beside it on the complaints' stream.
TEST(OutputTest, ADashIsStandardOutputAndTheReportGoesToStandardError) {
  for (const std::string format : {"raw", "ihex"}) {
    SCOPED_TRACE(format);
    const RunResult run = RunLine("read -t 2764 --range 10-1F --json --format " + format + " -o -");
    ASSERT_EQ(run.exit_code, kExitOk) << run.err;
    if (format == "raw") {
      // The output must be exactly the 16 bytes of 10h to 1Fh, with no word of text among them.
      std::string want;
      for (int32_t a = 0x10; a <= 0x1F; ++a)
        want.push_back(static_cast<char>(testing::PatternByte(a)));
      EXPECT_EQ(run.out, want);
    } else {
      EXPECT_EQ(run.out.substr(0, 1), ":") << run.out;
      // This is the end-of-file record of Intel HEX, so the file came out complete.
      EXPECT_NE(run.out.find(":00000001FF"), std::string::npos) << run.out;
    }
    // The whole stream is parsed, so the report must be the only thing on it.
    const json report = json::parse(run.err);
    EXPECT_EQ(report["output"], "-");
    EXPECT_EQ(report["ok"], true);
  }
}

// An output file that cannot be made is refused before the card is touched: no port access,
// however many reads were asked for.
TEST(OutputTest, AnOutputFileThatCannotBeMadeIsRefusedBeforeTheCard) {
  testing::TempDir dir;
  const std::string folder = (dir.path() / "folder").string();
  std::filesystem::create_directory(folder);
  // Two ways to fail: a file in a folder that does not exist, and a path that is itself a folder.
  for (const std::string& output : {(dir.path() / "missing" / "x.bin").string(), folder}) {
    for (const std::string repeat : {"", " --repeat 5"}) {
      SCOPED_TRACE(output + repeat);
      const RunResult run = RunLine("read -t 2764" + repeat + " -o " + output);
      EXPECT_EQ(run.exit_code, kExitFailure);
      EXPECT_EQ(run.port_accesses, 0u);
      // rfind from position 0 finds the text only at the very start, so this complaint must come
      // first.
      EXPECT_EQ(run.err.rfind("kavor: -o: ", 0), 0u) << run.err;
      EXPECT_TRUE(run.out.empty());
    }
  }
}

// An output that takes nothing (a full disk): every report, the tray's summary and the types
// list end with 3 and say so on the complaints' stream.
class FullBuffer : public std::streambuf {
 protected:
  // Single characters come here, since the buffer has no room of its own, and the end-of-file
  // answer puts the stream into its failed state. Strings go through xsputn, so both must refuse.
  int overflow(int) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(OutputTest, AnOutputThatTakesNothingEndsWithThree) {
  const struct {
    std::string line;
    const char* answers;
  } cases[] = {
      {"read -t 2764 --range 0-F --json", ""},
      {"read -t 2764 --range 0-F", ""},
      {"blank -t 2764 --range 0-F", ""},
      {"blank -t 2764 --range 0-F --tray", "q\n"},
      {"types", ""},
      {"types --json", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    testing::TestMachine m;
    FullBuffer full;
    std::ostream out(&full);
    // Only the output is full; the complaints' stream still works, so the message can be read
    // below.
    std::ostringstream err;
    std::istringstream answers(c.answers);
    Streams io{out, err, answers, false};
    const Request request = Parsed(c.line);
    // RunLine cannot serve here, as it collects the output in a string, and the types list goes
    // through its own function.
    const int exit_code = request.command == Command::kTypes
                              ? ListTypes(request, io)
                              : RunChipCommand(m.context, request, io, nullptr);
    EXPECT_EQ(exit_code, kExitFailure);
    EXPECT_NE(err.str().find("kavor: cannot write"), std::string::npos) << err.str();
  }
}

// Every complaint names the program as it was called, and points at its own help.
TEST(ProgramNameTest, ComplaintsNameTheProgramAsCalled) {
  testing::TempDir dir;
  const std::string file = PatternFile(dir, "rom.bin", 0x10);
  // Each line must get past the parser, because Parsed expects a request; these complaints come
  // from the command. A 2764 ends at 1FFFh, so 2000h is one address too far.
  const struct {
    std::string line;
    std::string said;
  } cases[] = {
      {"blank -t 2765", "kavor-sim: unknown type '2765' (kavor-sim types lists them)"},
      {"blank -t 2764 --range 0-2000", "kavor-sim: the range"},
      {"verify -t 2764 --format nonesuch " + file, "(see kavor-sim --help)"},
      {"read -t 2764 -o " + (dir.path() / "no" / "x").string(), "kavor-sim: -o: "},
      {"verify -t 2764 " + (dir.path() / "missing.bin").string(), "kavor-sim: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const RunResult run = RunLine(c.line, "", "kavor-sim");
    EXPECT_NE(run.exit_code, kExitOk);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    // "kavor-sim:" does not contain "kavor:", so this catches a message with the usual name
    // written into it.
    EXPECT_EQ(run.err.find("kavor:"), std::string::npos) << run.err;
  }
}

TEST(ReportWordsTest, ChangedBitsAreNamedInWords) {
  // One bit, two bits and longer lists are worded differently. 29h is 0010 1001 in binary, hence
  // bits 0, 3 and 5.
  const std::pair<uint8_t, const char*> rows[] = {
      {0x01, "bit 0"},
      {0x20, "bit 5"},
      {0x81, "bits 0 and 7"},
      {0x29, "bits 0, 3 and 5"},
      {0xFF, "bits 0, 1, 2, 3, 4, 5, 6 and 7"},
  };
  for (const auto& [mask, words] : rows) EXPECT_EQ(BitsText(mask), words) << int{mask};

  // The outcome is filled in by hand, so that a byte can change between reads without a chip that
  // does so.
  RunOutcome outcome;
  outcome.command = Command::kRead;
  outcome.type = "2764";
  outcome.range = {0, 0xFF};
  ReadOutcome& read = outcome.read.emplace();
  read.reads = 3;
  read.bytes.assign(0x100, 0);
  // Address, mask of the changed bits, then the value of each of the three reads: 00h and 20h
  // differ in bit 5, which is the mask 20h.
  read.changed.push_back({0x10, 0x20, {0x00, 0x20, 0x00}});
  std::ostringstream out, err;
  std::istringstream none;
  Streams io{out, err, none, false};
  Report(outcome, Parsed("read -t 2764 --repeat 3"), io);
  EXPECT_NE(out.str().find("    0010h: bit 5 changed (mask 20h), read as 00h 20h 00h\n"),
            std::string::npos)
      << out.str();
}

// A write whose range holds nothing but FFh pulses no byte, and says so.
TEST(ReportWordsTest, AWriteThatPulsedNoByteSaysSo) {
  testing::TempDir dir;
  const std::string erased = (dir.path() / "ff.bin").string();
  // The temporary stream closes at the end of this statement, so the 16 bytes are on disk before
  // the write reads them.
  std::ofstream(erased, std::ios::binary) << std::string(16, '\xFF');
  testing::TestMachine m;
  // Not RunLine, whose patterned chips would fail the blank check that comes before this write.
  m.card.Insert(1, testing::ChipOfType(6));
  std::ostringstream out, err;
  std::istringstream none;
  Streams io{out, err, none, false};
  EXPECT_EQ(RunChipCommand(m.context, Parsed("write -t 2764 --range 0-F " + erased), io, nullptr),
            kExitOk)
      << err.str();
  EXPECT_NE(out.str().find("no byte was pulsed"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("trial pulse\n"), std::string::npos) << out.str();
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::cli
