// kavor identify and read --identify against lists the test writes from its own bytes (a
// clrmamepro DAT, a Logiqx DAT and a MAME software list; CRC-32 by zlib, SHA-1 by nettle):
// each kind of match in identify FILE's whole text report, an Intel HEX file as its bytes,
// the JSON's keys and values, the chip's read on the test machine, the refusals with nothing
// written, a list that cannot be read beside one that can, and the lists' index cache.
#include <gtest/gtest.h>
#include <nettle/sha1.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/identify_run.h"
#include "cli/run.h"
#include "formats/read_file.h"
#include "romlists/list_sources.h"
#include "support/report_keys.h"
#include "testing/chip_of_type.h"
#include "testing/temp_dir.h"
#include "testing/test_machine.h"

namespace kavor::cli {
namespace {
namespace KAVOR_UNITY_ID {

namespace fs = std::filesystem;
using nlohmann::json;
using report_keys::Always;
using report_keys::ExpectKeys;
using report_keys::KeyRow;
using report_keys::Kind;
using Bytes = std::vector<uint8_t>;

// --- Bytes and their sums, made here and not by the code under test ---

Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator() >> 24);
  return bytes;
}

Bytes Joined(std::initializer_list<Bytes> pieces) {
  Bytes bytes;
  for (const Bytes& piece : pieces) bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

// A board's two chips, a byte of each in turn.
Bytes Interleaved(const Bytes& even, const Bytes& odd) {
  Bytes bytes;
  for (size_t i = 0; i < even.size(); ++i) {
    bytes.push_back(even[i]);
    bytes.push_back(odd[i]);
  }
  return bytes;
}

Bytes Flipped(Bytes bytes, size_t address, int bit) {
  bytes[address] ^= static_cast<uint8_t>(1u << bit);
  return bytes;
}

uint32_t Crc(const Bytes& bytes) {
  return static_cast<uint32_t>(crc32_z(crc32_z(0, Z_NULL, 0), bytes.data(), bytes.size()));
}

std::string Hex(uint32_t value, const char* form) {
  char text[16];
  std::snprintf(text, sizeof text, form, value);
  return text;
}

std::string CrcHex(const Bytes& bytes) {
  return Hex(Crc(bytes), "%08x");
}

std::string Sha1Hex(const Bytes& bytes) {
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, bytes.size(), bytes.data());
  uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_digest(&context, sizeof digest, digest);
  std::string text;
  for (const uint8_t byte : digest) text += Hex(byte, "%02x");
  return text;
}

uint32_t CheckSum(const Bytes& bytes) {
  uint32_t sum = 0;
  for (const uint8_t byte : bytes) sum = (sum + byte) & 0xFFFF;
  return sum;
}

// An Intel HEX file of the segments, 16 bytes to a record, with an extended linear address
// record wherever the upper 16 bits of the address change.
std::string IntelHex(const std::vector<std::pair<uint32_t, Bytes>>& segments) {
  std::string text;
  const auto record = [&text](uint8_t type, uint16_t address, const uint8_t* data, size_t n) {
    uint32_t sum = static_cast<uint32_t>(n) + (address >> 8) + (address & 0xFF) + type;
    text += ":" + Hex(static_cast<uint32_t>(n), "%02X") + Hex(address, "%04X") + Hex(type, "%02X");
    for (size_t i = 0; i < n; ++i) {
      text += Hex(data[i], "%02X");
      sum += data[i];
    }
    text += Hex((0x100 - (sum & 0xFF)) & 0xFF, "%02X") + "\n";
  };
  uint32_t upper = 0;
  for (const auto& [first, bytes] : segments) {
    for (size_t at = 0; at < bytes.size(); at += 16) {
      const uint32_t address = first + static_cast<uint32_t>(at);
      if (address >> 16 != upper) {
        upper = address >> 16;
        const uint8_t high[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
        record(4, 0, high, 2);
      }
      record(0, static_cast<uint16_t>(address), bytes.data() + at,
             std::min<size_t>(16, bytes.size() - at));
    }
  }
  record(1, 0, nullptr, 0);
  return text;
}

// --- The bench's lists ---

// The ROMs of the lists, and one in none of them.
struct Roms {
  Bytes monitor = RandomBytes(8192, 1);  // the clrmamepro DAT's, with its SHA-1
  Bytes even = RandomBytes(4096, 2);     // the Logiqx DAT's, a 16-bit board's pair
  Bytes odd = RandomBytes(4096, 3);
  Bytes game = RandomBytes(8192, 4);   // the software list's, its CRC-32 alone
  Bytes demo = RandomBytes(8192, 5);   // the software list's, a bad dump
  Bytes other = RandomBytes(8192, 6);  // no list's
  Bytes basic = RandomBytes(2048, 7);  // added to the clrmamepro DAT by the cache's test
};

const Roms& TheRoms() {
  static const Roms roms;
  return roms;
}

// The clrmamepro DAT, with the sets given after its own.
std::string BenchDat(const std::string& more_sets = "") {
  const Roms& r = TheRoms();
  return "clrmamepro (\n\tname \"Bench\"\n\tdescription \"The bench's ROMs\"\n)\n\n"
         "game (\n\tname \"monitor\"\n\tdescription \"Monitor 1.0\"\n"
         "\trom ( name \"monitor.bin\" size 8192 crc " +
         CrcHex(r.monitor) + " sha1 " + Sha1Hex(r.monitor) + " )\n)\n" + more_sets;
}

std::string BoardsDat() {
  const Roms& r = TheRoms();
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" "http://www.logiqx.com/Dats/datafile.dtd">
<datafile>
  <header>
    <name>Boards</name>
    <description>Boards of the bench</description>
  </header>
  <game name="board">
    <description>A 16-bit board</description>
    <rom name="board.even" size="4096" crc=")" +
         CrcHex(r.even) + R"(" sha1=")" + Sha1Hex(r.even) + R"("/>
    <rom name="board.odd" size="4096" crc=")" +
         CrcHex(r.odd) + R"(" sha1=")" + Sha1Hex(r.odd) + R"("/>
  </game>
</datafile>
)";
}

std::string CartXml() {
  const Roms& r = TheRoms();
  return R"(<?xml version="1.0"?>
<!DOCTYPE softwarelist SYSTEM "softwarelist.dtd">
<softwarelist name="cart" description="Cartridges">
  <software name="game">
    <description>A Game</description>
    <part name="cart" interface="test_cart">
      <dataarea name="rom" size="8192">
        <rom name="game.bin" size="8192" crc=")" +
         CrcHex(r.game) + R"(" offset="0"/>
      </dataarea>
    </part>
  </software>
  <software name="demo">
    <description>A Demo</description>
    <part name="cart" interface="test_cart">
      <dataarea name="rom" size="8192">
        <rom name="demo.bin" size="8192" crc=")" +
         CrcHex(r.demo) + R"(" sha1=")" + Sha1Hex(r.demo) + R"(" offset="0" status="baddump"/>
      </dataarea>
    </part>
  </software>
</softwarelist>
)";
}

// The first lines of each listed ROM's match: the list, the set, the ROM.
const std::string kMonitor =
    "    Bench (The bench's ROMs): monitor, \"Monitor 1.0\"\n      monitor.bin, 8192 bytes: ";
const std::string kEven =
    "    Boards (Boards of the bench): board, \"A 16-bit board\"\n      board.even, 4096 bytes: ";
const std::string kOdd =
    "    Boards (Boards of the bench): board, \"A 16-bit board\"\n      board.odd, 4096 bytes: ";
const std::string kGame = "    cart (Cartridges): game, \"A Game\"\n      game.bin, 8192 bytes: ";
const std::string kDemo = "    cart (Cartridges): demo, \"A Demo\"\n      demo.bin, 8192 bytes: ";
const std::string kSha1Equal = "; CRC-32 and SHA-1 equal\n";
const std::string kOneBitOff = ": one bit off, a weak bit of the chip or a bad dump; ";
// The three lists hold five ROMs.
const std::string kListsLine = "  ROM lists: 3 lists, 5 ROMs\n";

// The first line of identify FILE's report, and the sums' line.
std::string FileHeader(const std::string& name, uint32_t first, const Bytes& bytes, bool found) {
  return "identify " + name + " " + Hex(first, "%04Xh") + "-" +
         Hex(first + static_cast<uint32_t>(bytes.size()) - 1, "%04Xh") + ", " +
         std::to_string(bytes.size()) + " bytes: " + (found ? "found" : "not found") + "\n";
}
std::string SumsLine(const Bytes& bytes) {
  return "  check sum " + Hex(CheckSum(bytes), "%04X") + "  crc32 " + CrcHex(bytes) + "  sha1 " +
         Sha1Hex(bytes) + "\n";
}

struct RunResult {
  std::string out;
  std::string err;
  int exit_code = 0;
  size_t port_accesses = 0;
};

// A chip in socket 1 of the test machine: its catalogue type and its bytes.
struct ChipIn {
  int type_index;
  Bytes bytes;
};

// A folder of its own with the three lists in lists/, the working directory for the test's
// life (so that files are named as a user in it names them), and the command line run as
// kavor runs it: identify FILE without the card, the chip commands on the test machine.
class IdentifyTest : public ::testing::Test {
 protected:
  IdentifyTest() {
    Write("lists/bench.dat", BenchDat());
    Write("lists/boards.dat", BoardsDat());
    Write("lists/cart.xml", CartXml());
    fs::create_directories(dir_.path() / "home");
  }

  // Writes the text (or bytes) to the file `name` in the folder; its name.
  std::string Write(const std::string& name, const std::string& text) const {
    const fs::path path = dir_.path() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return name;
  }
  std::string Write(const std::string& name, const Bytes& bytes) const {
    testing::WriteFile(dir_.path() / name, bytes);
    return name;
  }

  // The environment of a run: HOME and XDG's folders in the test's folder, the cache in
  // `cache` (each run a fresh one unless named), no KAVOR_ROM_LISTS.
  romlists::ListEnvironment Environment(const std::string& cache = "") {
    const std::string folder = cache.empty() ? "cache" + std::to_string(++caches_) : cache;
    return {"", (dir_.path() / "data").string(), (dir_.path() / "home").string(),
            (dir_.path() / folder).string()};
  }

  RunResult Run(const std::string& line, const romlists::ListEnvironment& environment,
                const std::optional<ChipIn>& chip = std::nullopt) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    std::ostringstream out, err;
    std::istringstream answers;
    testing::TestMachine m;
    if (chip) {
      sim::Chip inserted = testing::ChipOfType(chip->type_index);
      inserted.Load(chip->bytes);
      m.card.Insert(1, std::move(inserted));
    }
    RunResult run;
    const Parsed parsed = ParseCommandLine("kavor", words, "", "1.0.0", out, err);
    if (!parsed.request) {
      run.exit_code = parsed.exit_code;
    } else {
      Streams io{out, err, answers, false};
      const Request& r = *parsed.request;
      if (r.command == Command::kIdentify && !r.ReadsChip()) {
        run.exit_code = IdentifyFile(r, environment, io);
      } else {
        const PreparedJob prepared = PrepareChipJob(r, io, environment);
        run.exit_code = prepared.job ? RunChipJob(m.context, r, *prepared.job, io, nullptr)
                                     : prepared.exit_code;
      }
    }
    run.out = out.str();
    run.err = err.str();
    run.port_accesses = m.ports.accesses().size();
    return run;
  }
  RunResult Run(const std::string& line, const std::optional<ChipIn>& chip = std::nullopt) {
    return Run(line, Environment(), chip);
  }

  const fs::path& folder() const { return dir_.path(); }

 private:
  testing::TempDir dir_;
  testing::WorkingDir working_{dir_};
  int caches_ = 0;
};

// A file and what identify says of it, after its sums and the lists' line.
struct FileCase {
  const char* name;
  Bytes bytes;
  int exit_code;
  std::string identified;
};

std::vector<FileCase> FileCases() {
  const Roms& r = TheRoms();
  return {
      {"whole.bin", r.monitor, kExitOk,
       "  identified: 1 match\n" + kMonitor + "the whole read" + kSha1Equal},
      // A 2764's image in a 27128.
      {"twice.bin", Joined({r.monitor, r.monitor}), kExitOk,
       "  identified: 1 match\n" + kMonitor + "at 0000h-1FFFh, repeated 2 times to fill the chip" +
           kSha1Equal},
      {"upper.bin", Joined({Bytes(8192, 0xFF), r.monitor}), kExitOk,
       "  identified: 1 match\n" + kMonitor + "at 2000h-3FFFh, the rest of the read blank (FFh)" +
           kSha1Equal},
      // Banked beside a ROM of no list.
      {"banked.bin", Joined({r.monitor, r.other}), kExitOk,
       "  identified: 1 match\n" + kMonitor + "at 0000h-1FFFh" + kSha1Equal},
      {"pair.bin", Interleaved(r.even, r.odd), kExitOk,
       "  identified: 2 matches\n" + kEven + "the even bytes (--split 2:0)" + kSha1Equal + kOdd +
           "the odd bytes (--split 2:1)" + kSha1Equal},
      // The odd chip's byte 10h is the read's 21h.
      {"pair-flipped.bin", Interleaved(r.even, Flipped(r.odd, 0x10, 0)), kExitOk,
       "  identified: 2 matches\n" + kEven + "the even bytes (--split 2:0)" + kSha1Equal + kOdd +
           "the odd bytes (--split 2:1) but bit 0 of 0021h" + kOneBitOff +
           "SHA-1 equal with that bit flipped\n"},
      {"flipped.bin", Flipped(r.monitor, 0x64, 2), kExitOk,
       "  identified: 1 match\n" + kMonitor + "the whole read but bit 2 of 0064h" + kOneBitOff +
           "SHA-1 equal with that bit flipped\n"},
      {"game.bin", r.game, kExitOk,
       "  identified: 1 match\n" + kGame +
           "the whole read; CRC-32 alone (the list gives no SHA-1): a weaker match\n"},
      // Three ROMs of 8 KiB, 8 bits of each of 8192 bytes tried: 3 * 65536 / 2^32 by chance.
      {"game-flipped.bin", Flipped(r.game, 0x1000, 7), kExitOk,
       "  identified: 1 match\n" + kGame + "the whole read but bit 7 of 1000h" + kOneBitOff +
           "CRC-32 alone (the list gives no SHA-1; chance gives 4.57764e-05 such hits): a weak "
           "guess\n"},
      {"demo.bin", r.demo, kExitOk,
       "  identified: 1 match\n" + kDemo +
           "the whole read; CRC-32 and SHA-1 equal; the list marks it a bad dump\n"},
      {"other.bin", r.other, kExitChipFailed, "  identified: none of the lists' ROMs\n"},
  };
}

TEST_F(IdentifyTest, EachKindOfMatchInTheWholeReportWithItsExitStatus) {
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.bytes);
    const RunResult run = Run(std::string("identify --lists lists ") + c.name);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.out, FileHeader(c.name, 0, c.bytes, c.exit_code == kExitOk) + SumsLine(c.bytes) +
                           kListsLine + c.identified);
    EXPECT_EQ(run.err, "");
    // -q: the exit status alone.
    const RunResult quiet = Run(std::string("identify -q --lists lists ") + c.name);
    EXPECT_EQ(quiet.exit_code, c.exit_code);
    EXPECT_EQ(quiet.out + quiet.err, "");
  }
}

// An Intel HEX file is identified by its bytes from its lowest address, as the raw file of
// them is: the same report but for the file's name and span.
TEST_F(IdentifyTest, AnIntelHexFileIsIdentifiedAsItsBytes) {
  const Roms& r = TheRoms();
  const struct {
    const char* name;
    uint32_t first;
    Bytes bytes;
    std::string identified;
  } cases[] = {
      {"monitor.hex", 0, r.monitor,
       "  identified: 1 match\n" + kMonitor + "the whole read" + kSha1Equal},
      {"high.hex", 0x8000, r.monitor,
       "  identified: 1 match\n" + kMonitor + "the whole read" + kSha1Equal},
      // A match's addresses are the file's own.
      {"banked.hex", 0x8000, Joined({r.other, r.monitor}),
       "  identified: 1 match\n" + kMonitor + "at A000h-BFFFh" + kSha1Equal},
      {"pair.hex", 0x4000, Interleaved(r.even, r.odd),
       "  identified: 2 matches\n" + kEven + "the even bytes (--split 2:0)" + kSha1Equal + kOdd +
           "the odd bytes (--split 2:1)" + kSha1Equal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, IntelHex({{c.first, c.bytes}}));
    const RunResult run = Run(std::string("identify --lists lists ") + c.name);
    EXPECT_EQ(run.exit_code, kExitOk) << run.err;
    EXPECT_EQ(run.out, FileHeader(c.name, c.first, c.bytes, true) + SumsLine(c.bytes) + kListsLine +
                           c.identified);
    // Taken as raw, its text is no ROM of the lists.
    const RunResult raw = Run(std::string("identify --format raw --lists lists ") + c.name);
    EXPECT_EQ(raw.exit_code, kExitChipFailed) << raw.out;
  }
}

// --- The JSON ---

const auto kIdentifyOnly = [](const std::string& c) { return c == "identify"; };

const std::vector<KeyRow> kFileReportKeys{
    {"command", Kind::kString, Always},
    {"file", Kind::kString, Always},
    {"range", Kind::kArray, Always},
    {"bytes", Kind::kNumber, Always},
    {"ok", Kind::kBool, Always},
    {"checksum", Kind::kNumber, Always},
    {"crc32", Kind::kNumber, Always},
    {"sha1", Kind::kString, Always},
    {"identification", Kind::kObject, kIdentifyOnly},
};
const std::vector<KeyRow> kIdentificationKeys{
    {"lists", Kind::kNumber, Always},
    {"roms", Kind::kNumber, Always},
    {"from_cache", Kind::kBool, Always},
    {"not_read", Kind::kArray, Always},
    // Why the index could not be cached: these runs' caches can be written.
    {"not_cached", Kind::kString, report_keys::Never},
    {"matches", Kind::kArray, Always},
    {"guesses_left_out", Kind::kNumber, Always},
    {"guesses_by_chance", Kind::kNumber, Always},
};
// A match's keys, asked with "KIND/EVIDENCE" ("one_bit_off/crc32").
const auto kBySha1 = [](const std::string& c) { return c.ends_with("/sha1"); };
const auto kOneBit = [](const std::string& c) { return c.starts_with("one_bit_off/"); };
const std::vector<KeyRow> kMatchKeys{
    {"list", Kind::kString, Always},
    {"list_description", Kind::kString, Always},
    {"list_file", Kind::kString, Always},
    {"set", Kind::kString, Always},
    {"set_description", Kind::kString, Always},
    {"rom", Kind::kString, Always},
    {"size", Kind::kNumber, Always},
    {"crc32", Kind::kNumber, Always},
    {"sha1", Kind::kString, kBySha1},
    {"bad_dump", Kind::kBool, Always},
    {"kind", Kind::kString, Always},
    {"evidence", Kind::kString, Always},
    {"range", Kind::kArray, Always},
    {"repeats", Kind::kNumber, Always},
    {"lanes", Kind::kNumber, Always},
    {"lane", Kind::kNumber, Always},
    {"lane_width", Kind::kNumber, Always},
    {"flipped_address", Kind::kNumber, kOneBit},
    {"flipped_bit", Kind::kNumber, kOneBit},
    {"chance_hits", Kind::kNumber, Always},
};

// An identification's keys, and each match's.
void ExpectIdentification(const json& identification, const std::string& where) {
  ExpectKeys(identification, kIdentificationKeys, "", where + ", identification");
  for (const json& match : identification["matches"]) {
    ExpectKeys(match, kMatchKeys, match.value("kind", "") + "/" + match.value("evidence", ""),
               where + ", a match");
  }
}

TEST_F(IdentifyTest, TheJsonHoldsEveryKeyOfItsTypeNullWhereItDoesNotApply) {
  std::set<std::string> kinds;
  for (const FileCase& c : FileCases()) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.bytes);
    const RunResult run = Run(std::string("identify --json --lists lists ") + c.name);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    const json report = json::parse(run.out);
    ExpectKeys(report, kFileReportKeys, "identify", c.name);
    EXPECT_EQ(report["command"], "identify");
    EXPECT_EQ(report["file"], c.name);
    EXPECT_EQ(report["range"], json::array({0, c.bytes.size() - 1}));
    EXPECT_EQ(report["bytes"], c.bytes.size());
    EXPECT_EQ(report["ok"], c.exit_code == kExitOk);
    EXPECT_EQ(report["checksum"], CheckSum(c.bytes));
    EXPECT_EQ(report["crc32"], Crc(c.bytes));
    EXPECT_EQ(report["sha1"], Sha1Hex(c.bytes));
    ExpectIdentification(report["identification"], c.name);
    EXPECT_EQ(report["identification"]["matches"].empty(), c.exit_code != kExitOk);
    for (const json& match : report["identification"]["matches"]) kinds.insert(match["kind"]);
  }
  // The table has a match of every kind.
  EXPECT_EQ(kinds, (std::set<std::string>{"whole", "repeated", "block_in_blank", "block", "lane",
                                          "one_bit_off"}));
}

// A match's values: the list, the set and the ROM as the list gives them, where it is in the
// read, and how many ROMs of the lists chance would match there as well.
TEST_F(IdentifyTest, AMatchsValuesInTheJson) {
  const Roms& r = TheRoms();
  constexpr double kCrcValues = 4294967296.0;
  const json monitor{{"list", "Bench"},
                     {"list_description", "The bench's ROMs"},
                     {"list_file", "bench.dat"},
                     {"set", "monitor"},
                     {"set_description", "Monitor 1.0"},
                     {"rom", "monitor.bin"},
                     {"size", 8192},
                     {"crc32", Crc(r.monitor)},
                     {"sha1", Sha1Hex(r.monitor)},
                     {"bad_dump", false},
                     {"evidence", "sha1"},
                     {"repeats", 1},
                     {"lanes", 1},
                     {"lane", 0},
                     {"lane_width", 1},
                     {"flipped_address", nullptr},
                     {"flipped_bit", nullptr}};
  const auto with = [](json match, const json& changes) {
    match.update(changes);
    return match;
  };
  const struct {
    const char* name;
    Bytes bytes;
    json matches;
  } cases[] = {
      // One ROM of its size in the lists, tried in one place.
      {"whole.bin", r.monitor,
       json::array({with(
           monitor, {{"kind", "whole"}, {"range", {0, 8191}}, {"chance_hits", 3 / kCrcValues}})})},
      {"twice.bin", Joined({r.monitor, r.monitor}),
       json::array({with(monitor, {{"kind", "repeated"},
                                   {"range", {0, 8191}},
                                   {"repeats", 2},
                                   {"chance_hits", 3 / kCrcValues}})})},
      // Two blocks of 8 KiB tried.
      {"upper.bin", Joined({Bytes(8192, 0xFF), r.monitor}),
       json::array({with(monitor, {{"kind", "block_in_blank"},
                                   {"range", {8192, 16383}},
                                   {"chance_hits", 3 * 2 / kCrcValues}})})},
      // Every bit of the read tried against the three ROMs of 8 KiB.
      {"flipped.bin", Flipped(r.monitor, 0x64, 2),
       json::array({with(monitor, {{"kind", "one_bit_off"},
                                   {"range", {0, 8191}},
                                   {"flipped_address", 0x64},
                                   {"flipped_bit", 2},
                                   {"chance_hits", 3 * 8 * 8192 / kCrcValues}})})},
      {"pair-flipped.bin",
       Interleaved(r.even, Flipped(r.odd, 0x10, 0)),
       {{{"list", "Boards"},
         {"list_description", "Boards of the bench"},
         {"list_file", "boards.dat"},
         {"set", "board"},
         {"set_description", "A 16-bit board"},
         {"rom", "board.even"},
         {"size", 4096},
         {"crc32", Crc(r.even)},
         {"sha1", Sha1Hex(r.even)},
         {"bad_dump", false},
         {"kind", "lane"},
         {"evidence", "sha1"},
         {"range", {0, 8191}},
         {"repeats", 1},
         {"lanes", 2},
         {"lane", 0},
         {"lane_width", 1},
         {"flipped_address", nullptr},
         {"flipped_bit", nullptr},
         {"chance_hits", 2 / kCrcValues}},
        {{"list", "Boards"},
         {"list_description", "Boards of the bench"},
         {"list_file", "boards.dat"},
         {"set", "board"},
         {"set_description", "A 16-bit board"},
         {"rom", "board.odd"},
         {"size", 4096},
         {"crc32", Crc(r.odd)},
         {"sha1", Sha1Hex(r.odd)},
         {"bad_dump", false},
         {"kind", "one_bit_off"},
         {"evidence", "sha1"},
         {"range", {0, 8191}},
         {"repeats", 1},
         {"lanes", 2},
         {"lane", 1},
         {"lane_width", 1},
         {"flipped_address", 0x21},
         {"flipped_bit", 0},
         {"chance_hits", 2 * 8 * 4096 / kCrcValues}}}},
      {"game.bin",
       r.game,
       {{{"list", "cart"},
         {"list_description", "Cartridges"},
         {"list_file", "cart.xml"},
         {"set", "game"},
         {"set_description", "A Game"},
         {"rom", "game.bin"},
         {"size", 8192},
         {"crc32", Crc(r.game)},
         {"sha1", nullptr},
         {"bad_dump", false},
         {"kind", "whole"},
         {"evidence", "crc32"},
         {"range", {0, 8191}},
         {"repeats", 1},
         {"lanes", 1},
         {"lane", 0},
         {"lane_width", 1},
         {"flipped_address", nullptr},
         {"flipped_bit", nullptr},
         {"chance_hits", 3 / kCrcValues}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.bytes);
    const RunResult run = Run(std::string("identify --json --lists lists ") + c.name);
    ASSERT_EQ(run.exit_code, kExitOk) << run.err;
    const json identification = json::parse(run.out)["identification"];
    EXPECT_EQ(identification["matches"], c.matches);
    EXPECT_EQ(identification["lists"], 3);
    EXPECT_EQ(identification["roms"], 5);
    EXPECT_EQ(identification["from_cache"], false);
    EXPECT_EQ(identification["not_read"], json::array());
    EXPECT_EQ(identification["guesses_left_out"], 0);
    EXPECT_EQ(identification["guesses_by_chance"], 0.0);
  }
}

// A one-bit match on CRC-32 alone is shown where chance gives fewer than 0.05 such hits, and
// only counted where it gives more: with K ROMs of 8 KiB the bit search has K / 65536 (each
// ROM's CRC-32 tried against the 65536 bits of the read).
TEST_F(IdentifyTest, OneBitGuessesOnCrcAloneAreLeftOutWhereChanceGivesThemOften) {
  const Bytes read = RandomBytes(8192, 11);
  Write("guess.bin", read);
  const struct {
    int roms;
    int one_bit_off;  // the list's first ROMs, each the read but for one bit
    std::string identified;
  } cases[] = {
      {3000, 1,
       "  identified: 1 match\n    Many: many\n      r0.bin, 8192 bytes: the whole read but bit 3 "
       "of 0155h" +
           kOneBitOff +
           "CRC-32 alone (the list gives no SHA-1; chance gives 0.0457764 such hits): a weak "
           "guess\n"},
      {4000, 1,
       "  identified: none of the lists' ROMs\n  and 1 one-bit guess on CRC-32 alone not shown: "
       "chance alone gives 0.0610352 of them\n"},
      {4000, 2,
       "  identified: none of the lists' ROMs\n  and 2 one-bit guesses on CRC-32 alone not shown: "
       "chance alone gives 0.12207 of them\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.roms) + " ROMs, " + std::to_string(c.one_bit_off) + " off");
    // The others have CRCs of no bytes here.
    std::mt19937 crcs(static_cast<uint32_t>(c.roms));
    std::string dat = "clrmamepro (\n\tname \"Many\"\n)\ngame (\n\tname \"many\"\n";
    for (int i = 0; i < c.roms; ++i) {
      const std::string crc = i < c.one_bit_off ? CrcHex(Flipped(read, 0x155 + i, 3))
                                                : Hex(static_cast<uint32_t>(crcs()), "%08x");
      dat += "\trom ( name r" + std::to_string(i) + ".bin size 8192 crc " + crc + " )\n";
    }
    Write("many/many.dat", dat + ")\n");
    const bool shown = c.roms < 0.05 * 65536;

    const RunResult run = Run("identify --lists many guess.bin");
    EXPECT_EQ(run.exit_code, shown ? kExitOk : kExitChipFailed) << run.err;
    EXPECT_EQ(run.out, FileHeader("guess.bin", 0, read, shown) + SumsLine(read) +
                           "  ROM lists: 1 list, " + std::to_string(c.roms) + " ROMs\n" +
                           c.identified);

    const json identification =
        json::parse(Run("identify --json --lists many guess.bin").out)["identification"];
    EXPECT_EQ(identification["matches"].size(), shown ? 1u : 0u);
    EXPECT_EQ(identification["guesses_left_out"], shown ? 0 : c.one_bit_off);
    EXPECT_EQ(identification["guesses_by_chance"], shown ? 0.0 : c.one_bit_off * c.roms / 65536.0);
  }
}

// --- The chip's read on the test machine ---

TEST_F(IdentifyTest, TheChipsReadIdentifiedAfterReadsLines) {
  const Roms& r = TheRoms();
  constexpr int k2764 = 6, k27128 = 8;
  const Bytes upper = Joined({r.other, r.monitor});
  const struct {
    std::string line;
    ChipIn chip;
    int exit_code;
    std::string report;
  } cases[] = {
      {"read -t 2764 --identify --lists lists",
       {k2764, r.monitor},
       kExitOk,
       "read 2764 0000h-1FFFh: ok\n" + SumsLine(r.monitor) + kListsLine +
           "  identified: 1 match\n" + kMonitor + "the whole read" + kSha1Equal},
      // Nothing found: read's status stays its own.
      {"read -t 2764 --identify --lists lists",
       {k2764, r.other},
       kExitOk,
       "read 2764 0000h-1FFFh: ok\n" + SumsLine(r.other) + kListsLine +
           "  identified: none of the lists' ROMs\n"},
      {"read -t 27128 --identify --lists lists -o chip.bin",
       {k27128, upper},
       kExitOk,
       "read 27128 0000h-3FFFh: ok\n" + SumsLine(upper) + "  written to chip.bin\n" + kListsLine +
           "  identified: 1 match\n" + kMonitor + "at 2000h-3FFFh" + kSha1Equal},
      {"read -t 2764 --repeat 3 --identify --lists lists",
       {k2764, r.demo},
       kExitOk,
       "read 2764 0000h-1FFFh: ok\n" + SumsLine(r.demo) +
           "  3 reads, each bit's majority kept: no bit changed\n" + kListsLine +
           "  identified: 1 match\n" + kDemo +
           "the whole read; CRC-32 and SHA-1 equal; the list marks it a bad dump\n"},
      {"identify -t 27128 --lists lists",
       {k27128, Joined({r.monitor, r.monitor})},
       kExitOk,
       "identify 27128 0000h-3FFFh: found\n" + SumsLine(Joined({r.monitor, r.monitor})) +
           kListsLine + "  identified: 1 match\n" + kMonitor +
           "at 0000h-1FFFh, repeated 2 times to fill the chip" + kSha1Equal},
      {"identify -t 27128 --range 2000-3FFF --lists lists",
       {k27128, upper},
       kExitOk,
       "identify 27128 2000h-3FFFh: found\n" + SumsLine(r.monitor) + kListsLine +
           "  identified: 1 match\n" + kMonitor + "the whole read" + kSha1Equal},
      // The addresses of a range's match are the chip's.
      {"identify -t 27128 --range 2000-3FFF --lists lists",
       {k27128, Joined({r.other, Flipped(r.monitor, 0x64, 2)})},
       kExitOk,
       "identify 27128 2000h-3FFFh: found\n" + SumsLine(Flipped(r.monitor, 0x64, 2)) + kListsLine +
           "  identified: 1 match\n" + kMonitor + "the whole read but bit 2 of 2064h" + kOneBitOff +
           "SHA-1 equal with that bit flipped\n"},
      {"identify -t 2764 --lists lists",
       {k2764, r.other},
       kExitChipFailed,
       "identify 2764 0000h-1FFFh: not found\n" + SumsLine(r.other) + kListsLine +
           "  identified: none of the lists' ROMs\n"},
      {"identify -t 2764 -q --lists lists", {k2764, r.other}, kExitChipFailed, ""},
      {"identify -t 2764 -q --lists lists", {k2764, r.game}, kExitOk, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const RunResult run = Run(c.line, c.chip);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.out, c.report);
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(testing::ReadFile(folder() / "chip.bin"), upper);
}

TEST_F(IdentifyTest, TheChipsJsonReportHoldsTheIdentification) {
  const Roms& r = TheRoms();
  const struct {
    std::string line;
    Bytes chip;
    int exit_code;
    size_t matches;
  } cases[] = {
      {"read -t 2764 --json", r.monitor, kExitOk, 0},
      {"read -t 2764 --identify --json --lists lists", r.monitor, kExitOk, 1},
      {"read -t 2764 --identify --json --lists lists", r.other, kExitOk, 0},
      {"identify -t 2764 --json --lists lists", Flipped(r.monitor, 1, 1), kExitOk, 1},
      {"identify -t 2764 --json --lists lists", r.other, kExitChipFailed, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const RunResult run = Run(c.line, ChipIn{6, c.chip});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    const json report = json::parse(run.out);
    report_keys::ExpectReport(report, c.line);
    EXPECT_EQ(report["ok"], c.exit_code == kExitOk);
    EXPECT_EQ(report["crc32"], Crc(c.chip));
    const bool identified = c.line.find("identify") != std::string::npos;
    ASSERT_EQ(report["identification"].is_object(), identified);
    if (!identified) continue;
    ExpectIdentification(report["identification"], c.line);
    EXPECT_EQ(report["identification"]["matches"].size(), c.matches);
  }
}

// --- Refusals ---

// Refused with 2 (or 3 where a file or the lists cannot be read), the message whole, nothing
// on the output, no cache made and the card not touched.
TEST_F(IdentifyTest, RefusalsSayWhyAndWriteNothing) {
  const Roms& r = TheRoms();
  Write("rom.bin", r.monitor);
  Write("empty.bin", Bytes());
  Write("lists-none/readme.txt", "no list here\n");
  Write("notalist.dat", "hello\n");
  Write("notalist.xml", "hello again\n");
  {
    std::ofstream big(folder() / "big.bin", std::ios::binary);
    big.seekp(static_cast<std::streamoff>(kLoadFileLimit));
    big.put('\0');
  }
  Write("far.hex", IntelHex({{0, Bytes(16, 1)}, {0x1000000, Bytes(16, 2)}}));
  fs::create_directories(folder() / "empty-home");
  // No lists anywhere: KAVOR_ROM_LISTS set but naming no path, and HOME and XDG_DATA_HOME
  // folders without lists. (The Debian folder, where installed, is found whatever the
  // environment says, and only KAVOR_ROM_LISTS or --lists keep it out.)
  const romlists::ListEnvironment no_lists{":", (folder() / "empty-home" / "data").string(),
                                           (folder() / "empty-home").string(),
                                           (folder() / "no-lists-cache").string()};
  const std::string kNoLists =
      "kavor: no ROM lists: name them with --lists PATH or KAVOR_ROM_LISTS, put them into " +
      (folder() / "empty-home" / "data" / "kavor" / "lists").string() +
      ", or install MAME's software lists (Debian's mame-data)\n";
  const std::string kOneOfThem =
      "kavor: FILE: identify takes a FILE or -t TYPE (socket 1), one of them (see kavor --help)\n";
  const struct {
    std::string line;
    bool no_lists;
    int exit_code;
    std::string err;
  } cases[] = {
      {"identify --lists lists", false, kExitUsage, kOneOfThem},
      {"identify -t 2764 --lists lists rom.bin", false, kExitUsage, kOneOfThem},
      {"identify --range 0-FF --lists lists rom.bin", false, kExitUsage,
       "kavor: --range: goes with -t: a FILE is identified whole (see kavor --help)\n"},
      {"identify -t 2764 --format ihex --lists lists", false, kExitUsage,
       "kavor: --format: goes with a FILE, not with -t (see kavor --help)\n"},
      {"read -t 2764 --lists lists", false, kExitUsage,
       "kavor: --lists: goes with --identify (see kavor --help)\n"},
      {"identify --lists missing.dat rom.bin", false, kExitUsage,
       "kavor: ROM lists: --lists 'missing.dat': no such file or folder\n"},
      {"identify --lists lists --lists missing rom.bin", false, kExitUsage,
       "kavor: ROM lists: --lists 'missing': no such file or folder\n"},
      {"read -t 2764 --identify --lists missing", false, kExitUsage,
       "kavor: ROM lists: --lists 'missing': no such file or folder\n"},
      {"identify -t 2764 --lists missing", false, kExitUsage,
       "kavor: ROM lists: --lists 'missing': no such file or folder\n"},
      {"identify --lists lists-none rom.bin", false, kExitUsage,
       "kavor: ROM lists: --lists 'lists-none': a folder with no ROM list in it (*.xml, *.dat)\n"},
      {"identify rom.bin", true, kExitUsage, kNoLists},
      {"identify -t 2764", true, kExitUsage, kNoLists},
      {"read -t 2764 --identify", true, kExitUsage, kNoLists},
      {"identify --lists lists empty.bin", false, kExitUsage,
       "kavor: empty.bin: no data to identify\n"},
      {"identify --lists lists big.bin", false, kExitUsage,
       "kavor: big.bin: more than 16777216 bytes, the most identified\n"},
      {"identify --lists lists far.hex", false, kExitUsage,
       "kavor: far.hex: its data spans 0000h-100000Fh, more than the 16777216 bytes identified "
       "at once\n"},
      {"identify --lists lists missing.bin", false, kExitFailure,
       "kavor: missing.bin: cannot open: No such file or directory\n"},
      {"identify --lists notalist.dat rom.bin", false, kExitFailure,
       "kavor: ROM lists: no ROM list could be read: notalist.dat: not a ROM list: neither XML (a "
       "MAME software list, a Logiqx DAT) nor a clrmamepro DAT\n"},
      {"identify -t 2764 --lists notalist.dat", false, kExitFailure,
       "kavor: ROM lists: no ROM list could be read: notalist.dat: not a ROM list: neither XML (a "
       "MAME software list, a Logiqx DAT) nor a clrmamepro DAT\n"},
      // Several lists, each with its reason after the message.
      {"identify --lists notalist.xml --lists notalist.dat rom.bin", false, kExitFailure,
       "kavor: ROM lists: no ROM list could be read\n"
       "  notalist.dat: not a ROM list: neither XML (a MAME software list, a Logiqx DAT) nor a "
       "clrmamepro DAT\n"
       "  notalist.xml: not a ROM list: neither XML (a MAME software list, a Logiqx DAT) nor a "
       "clrmamepro DAT\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const romlists::ListEnvironment environment = c.no_lists ? no_lists : Environment("cache");
    const RunResult run = Run(c.line, environment, ChipIn{6, r.monitor});
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.port_accesses, 0u);
    EXPECT_FALSE(fs::exists(environment.xdg_cache_home)) << "a cache was made";
  }
}

// The lists of --lists, else KAVOR_ROM_LISTS's (paths separated by ':'), each file once
// however often it is named.
TEST_F(IdentifyTest, TheListsOfListsElseThoseOfTheEnvironment) {
  Write("whole.bin", TheRoms().monitor);
  const struct {
    std::string rom_lists;
    std::string line;
    int exit_code;
    std::string lists_line;  // or the refusal
  } cases[] = {
      {"lists/bench.dat:lists/cart.xml", "identify whole.bin", kExitOk,
       "  ROM lists: 2 lists, 3 ROMs\n"},
      {"lists/bench.dat", "identify --lists lists/boards.dat whole.bin", kExitChipFailed,
       "  ROM lists: 1 list, 2 ROMs\n"},
      {"", "identify --lists lists --lists lists/bench.dat --lists ./lists/../lists whole.bin",
       kExitOk, kListsLine},
      {"lists/bench.dat::missing", "identify whole.bin", kExitUsage,
       "kavor: ROM lists: KAVOR_ROM_LISTS 'missing': no such file or folder\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rom_lists + ": " + c.line);
    romlists::ListEnvironment environment = Environment();
    environment.rom_lists = c.rom_lists;
    const RunResult run = Run(c.line, environment);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (c.exit_code == kExitUsage) {
      EXPECT_EQ(run.err, c.lists_line);
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_NE(run.out.find("\n" + c.lists_line), std::string::npos) << run.out;
    }
  }
}

// No lists: the refusal names the user's folder as the environment makes it, XDG_DATA_HOME's,
// else HOME's, else none. (KAVOR_ROM_LISTS naming no path keeps Debian's folder out.)
TEST_F(IdentifyTest, WithoutListsTheRefusalNamesTheUsersFolderOfTheEnvironment) {
  Write("rom.bin", TheRoms().monitor);
  const std::string kName = "kavor: no ROM lists: name them with --lists PATH or KAVOR_ROM_LISTS, ";
  const std::string kInstall = "or install MAME's software lists (Debian's mame-data)\n";
  const struct {
    std::string xdg_data_home;
    std::string home;
    std::string err;
  } cases[] = {
      {"/srv/data", "/srv/home", kName + "put them into /srv/data/kavor/lists, " + kInstall},
      {"", "/srv/home", kName + "put them into /srv/home/.local/share/kavor/lists, " + kInstall},
      {"data", "/srv/home",
       kName + "put them into /srv/home/.local/share/kavor/lists, " + kInstall},
      {"data", "home", kName + kInstall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg_data_home + " " + c.home);
    const romlists::ListEnvironment environment{":", c.xdg_data_home, c.home,
                                                (folder() / "cache").string()};
    const RunResult run = Run("identify rom.bin", environment);
    EXPECT_EQ(run.exit_code, kExitUsage);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

// Without --lists and KAVOR_ROM_LISTS: the user's folder and the Debian one. Where the Debian
// folder is not installed, no lists in the user's is refused; where it is, its lists are
// those found beside the user's (their reading is the end-to-end test's).
TEST_F(IdentifyTest, WithoutThemTheUsersFolderAndDebiansAreTheLists) {
  Write("rom.bin", TheRoms().monitor);
  const romlists::ListEnvironment environment = Environment();
  if (!fs::exists(romlists::kDebianMameLists)) {
    const RunResult run = Run("identify rom.bin", environment);
    EXPECT_EQ(run.exit_code, kExitUsage);
    EXPECT_EQ(
        run.err,
        "kavor: no ROM lists: name them with --lists PATH or KAVOR_ROM_LISTS, put them into " +
            (folder() / "data" / "kavor" / "lists").string() +
            ", or install MAME's software lists (Debian's mame-data)\n");
    EXPECT_EQ(run.out, "");
  }
  const std::string own = Write("data/kavor/lists/bench.dat", BenchDat());
  const Result<std::vector<std::string>> files = romlists::FindListFiles({}, environment);
  ASSERT_TRUE(files) << files.message();
  size_t debian = 0;
  for (const std::string& file : *files) {
    if (file.starts_with(std::string(romlists::kDebianMameLists) + "/")) ++debian;
  }
  EXPECT_EQ(debian + 1, files->size());
  EXPECT_EQ(debian > 0, fs::exists(romlists::kDebianMameLists));
  EXPECT_NE(std::find(files->begin(), files->end(), (folder() / own).string()), files->end());
}

// A list that cannot be read is named under "not read", from the cache too; the others'
// matches are found.
TEST_F(IdentifyTest, AListThatCannotBeReadIsNamedAndTheOthersAreUsed) {
  const Roms& r = TheRoms();
  Write("mixed/bench.dat", BenchDat());
  Write("mixed/empty.dat", "");
  Write("mixed/packed.xml", std::string("\x1F\x8B\x08\x00", 4));
  Write("whole.bin", r.monitor);
  const std::vector<std::string> not_read{"mixed/empty.dat: an empty file, not a ROM list",
                                          "mixed/packed.xml: a gzip file: unpack the list first"};
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "from the cache" : "read");
    const RunResult run = Run("identify --lists mixed whole.bin", Environment("cache"));
    EXPECT_EQ(run.exit_code, kExitOk) << run.err;
    EXPECT_EQ(run.out, FileHeader("whole.bin", 0, r.monitor, true) + SumsLine(r.monitor) +
                           "  ROM lists: 3 lists, 1 ROM" + (cached ? " (their index cached)" : "") +
                           "\n    not read: " + not_read[0] + "\n    not read: " + not_read[1] +
                           "\n  identified: 1 match\n" + kMonitor + "the whole read" + kSha1Equal);
    EXPECT_EQ(run.err, "");
    const json identification = json::parse(
        Run("identify --json --lists mixed whole.bin", Environment("cache")).out)["identification"];
    EXPECT_EQ(identification["not_read"], json(not_read));
    EXPECT_EQ(identification["matches"].size(), 1u);
  }
}

// --- The cache ---

// A second run loads the lists' index from the cache; a list changed since (in size, or in
// its time alone) is read again, and what it now gives is found.
TEST_F(IdentifyTest, TheIndexIsCachedAndAChangedListReadAgain) {
  const Roms& r = TheRoms();
  Write("whole.bin", r.monitor);
  Write("basic.bin", r.basic);
  const std::string kBasicSet =
      "game (\n\tname \"basic\"\n\trom ( name \"basic.bin\" size 2048 crc " + CrcHex(r.basic) +
      " )\n)\n";
  const fs::path dat = folder() / "lists" / "bench.dat";
  const auto run = [&](const std::string& file, bool json_report = false) {
    return Run(std::string("identify --lists lists ") + (json_report ? "--json " : "") + file,
               Environment("cache"));
  };
  const auto lists_line = [](const RunResult& run) {
    const size_t at = run.out.find("  ROM lists: ");
    return at == std::string::npos ? "" : run.out.substr(at, run.out.find('\n', at) - at + 1);
  };

  EXPECT_EQ(lists_line(run("whole.bin")), kListsLine);
  EXPECT_TRUE(fs::exists(folder() / "cache" / "kavor" / "rom-lists.index"));
  EXPECT_EQ(lists_line(run("whole.bin")), "  ROM lists: 3 lists, 5 ROMs (their index cached)\n");
  EXPECT_EQ(json::parse(run("whole.bin", true).out)["identification"]["from_cache"], true);
  EXPECT_EQ(run("basic.bin").exit_code, kExitChipFailed);

  // A set more: the list is longer.
  Write("lists/bench.dat", BenchDat(kBasicSet));
  RunResult again = run("basic.bin");
  EXPECT_EQ(again.exit_code, kExitOk) << again.out;
  EXPECT_EQ(lists_line(again), "  ROM lists: 3 lists, 6 ROMs\n");
  EXPECT_NE(again.out.find("    Bench (The bench's ROMs): basic\n      basic.bin, 2048 bytes: the "
                           "whole read; CRC-32 alone (the list gives no SHA-1): a weaker match\n"),
            std::string::npos)
      << again.out;
  EXPECT_EQ(lists_line(run("basic.bin")), "  ROM lists: 3 lists, 6 ROMs (their index cached)\n");

  // The same length, one digit of the CRC-32 other, and a time a second later.
  std::string text = BenchDat(kBasicSet);
  const size_t crc = text.rfind(CrcHex(r.basic));
  text[crc] = text[crc] == '0' ? '1' : '0';
  const fs::file_time_type before = fs::last_write_time(dat);
  Write("lists/bench.dat", text);
  fs::last_write_time(dat, before + std::chrono::seconds(1));
  again = run("basic.bin");
  EXPECT_EQ(again.exit_code, kExitChipFailed) << again.out;
  EXPECT_EQ(lists_line(again), "  ROM lists: 3 lists, 6 ROMs\n");
  EXPECT_EQ(json::parse(run("basic.bin", true).out)["identification"]["from_cache"], true);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::cli
