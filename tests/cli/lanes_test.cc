// The chips of a wide board from the command line: --split's values and where it is taken,
// verify and write on one lane of a file, and kavor join: its files woven byte by byte, its
// output (a file in its format, or standard output), its report in text and JSON, and each of
// its refusals, with nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/figures.h"
#include "cli/join.h"
#include "cli/run.h"
#include "formats/address_text.h"
#include "formats/read_file.h"
#include "testing/chip_of_type.h"
#include "testing/patterned_chip.h"
#include "testing/temp_dir.h"
#include "testing/test_machine.h"

namespace kavor::cli {
namespace {
namespace KAVOR_UNITY_ID {

using nlohmann::json;

// Runs command lines given as plain strings and compares their exit status, output and files with
// values worked out here. ParseLine turns a line into a request or a complaint; RunOn passes the
// request to the chip commands on a test machine, RunJoin to JoinFiles, and both hand a parser's
// refusal back as if it were the run's result. The expected bytes come from a test pattern laid
// out by LaneOfFile for one lane and by Woven for a whole join. Words splits at white space
// without quoting, so paths must hold no spaces, and lane files must be written before the line
// naming them runs.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Keeps the complaint as text beside the request, so that a caller can compare the exact words of
// a refusal.
struct Said {
  std::optional<Request> request;
  int exit_code = 0;
  std::string err;
};

Said ParseLine(const std::string& line) {
  std::ostringstream out, err;
  const Parsed parsed = ParseCommandLine("kavor", Words(line), "", "1.0.0", out, err);
  return {parsed.request, parsed.exit_code, err.str()};
}

TEST(SplitOptionTest, NLanesLaneKAndWidthWAndEveryOtherTextRefused) {
  // Covers the ends of what is accepted, up to 8:7:8, and 02:01, whose leading zeros are read as
  // decimal and change nothing.
  const struct {
    const char* text;
    LaneSplit split;
  } taken[] = {
      {"2:0", {2, 0, 1}},   {"2:1", {2, 1, 1}},   {"4:3", {4, 3, 1}},   {"2:1:2", {2, 1, 2}},
      {"8:7:8", {8, 7, 8}}, {"3:2:1", {3, 2, 1}}, {"02:01", {2, 1, 1}},
  };
  for (const auto& c : taken) {
    const Result<LaneSplit> split = ParseSplit(c.text);
    ASSERT_TRUE(split.ok()) << c.text << ": " << split.message();
    EXPECT_EQ(*split, c.split) << c.text;
  }
  // Text of the wrong shape gets this general message, while a well-formed number out of range is
  // named in a message of its own. A sign, a space or 0x counts as wrong shape, and so does
  // 99999999999, which is too large for 32 bits and must not wrap into some other N.
  const std::string form =
      "needs N:K or N:K:W in decimal: N lanes (2 to 8), lane K (0 to N-1), W bytes each (1 to 8, "
      "default 1)";
  const struct {
    const char* text;
    std::string message;
  } refused[] = {
      {"", form},
      {"2", form},
      {"2:", form},
      {":1", form},
      {"2:0:", form},
      {"2:0:1:1", form},
      {"a:b", form},
      {"2:-1", form},
      {"+2:0", form},
      {" 2:0", form},
      {"2:0 ", form},
      {"0x2:0", form},
      {"99999999999:0", form},
      {"0:0", "N is 0; the lanes are 2 to 8"},
      {"1:0", "N is 1; the lanes are 2 to 8"},
      {"9:0", "N is 9; the lanes are 2 to 8"},
      {"2:2", "K is 2; the lanes of 2 are 0 (the lowest address) to 1"},
      {"4:7", "K is 7; the lanes of 4 are 0 (the lowest address) to 3"},
      {"2:0:0", "W is 0; a lane is 1 to 8 bytes wide"},
      {"2:0:9", "W is 9; a lane is 1 to 8 bytes wide"},
  };
  for (const auto& c : refused) {
    const Result<LaneSplit> split = ParseSplit(c.text);
    ASSERT_FALSE(split.ok()) << "'" << c.text << "'";
    EXPECT_EQ(split.message(), c.message) << "'" << c.text << "'";
  }
  // A width of 1 is the default and is left out of the text; the run tests below rely on this form
  // for both their command lines and their expected reports.
  EXPECT_EQ(SplitText({2, 1, 1}), "2:1");
  EXPECT_EQ(SplitText({4, 1, 2}), "4:1:2");
}

TEST(SplitOptionTest, VerifyAndWriteTakeItJoinTakesItsFilesTheOthersRefuseThem) {
  // The files list is join's: the rows of verify and write leave it empty. The width is join's
  // --width too, so 4:3:2 sets a width of 2 inside the split while the request's own stays 1.
  const struct {
    std::string line;
    std::optional<LaneSplit> split;
    std::vector<std::string> files;
    int width;
  } taken[] = {
      {"verify -t 2764 --split 2:1 x.bin", LaneSplit{2, 1, 1}, {}, 1},
      {"write -t 27C256 -g 2 --split=4:3:2 x.hex", LaneSplit{4, 3, 2}, {}, 1},
      {"write -t 27C256 x.hex", std::nullopt, {}, 1},
      {"join -o out.bin even.bin odd.bin", std::nullopt, {"even.bin", "odd.bin"}, 1},
      {"join --width 2 -s --json -o - a b c d", std::nullopt, {"a", "b", "c", "d"}, 2},
      {"join -o o.hex --format srec - b.bin", std::nullopt, {"-", "b.bin"}, 1},
      {"join -o o 1 2 3 4 5 6 7 8 --width 8",
       std::nullopt,
       {"1", "2", "3", "4", "5", "6", "7", "8"},
       8},
  };
  for (const auto& c : taken) {
    SCOPED_TRACE(c.line);
    const Said said = ParseLine(c.line);
    ASSERT_TRUE(said.request) << said.err;
    EXPECT_EQ(said.request->split, c.split);
    EXPECT_EQ(said.request->files, c.files);
    EXPECT_EQ(said.request->width, c.width);
  }
  const Said join = ParseLine("join --width 2 -s --json -o - a b");
  EXPECT_EQ(join.request->command, Command::kJoin);
  EXPECT_EQ(join.request->output, "-");
  EXPECT_TRUE(join.request->size_mismatch_ok && join.request->json);

  // An empty err means that the wording is not compared, only the exit status and the lack of a
  // request. For the number of files, 1 and 9 are the counts just outside 2 to 8.
  const struct {
    std::string line;
    std::string err;  // the whole complaint, where it is the command line's own
  } refused[] = {
      {"read -t 2764 --split 2:0", ""},
      {"blank -t 2764 --split 2:0", ""},
      {"verify -t 2764 --split x.bin", ""},
      {"verify -t 2764 --split 2:2 x.bin",
       "kavor: --split: K is 2; the lanes of 2 are 0 (the lowest address) to 1 (see kavor "
       "--help)\n"},
      {"write -t 2764 --split 1:0 x.bin",
       "kavor: --split: N is 1; the lanes are 2 to 8 (see kavor --help)\n"},
      {"join -o o.bin a.bin",
       "kavor: FILE: join takes 2 to 8 files, one for each lane, not 1 (see kavor --help)\n"},
      {"join -o o 1 2 3 4 5 6 7 8 9",
       "kavor: FILE: join takes 2 to 8 files, one for each lane, not 9 (see kavor --help)\n"},
      {"join -o o.bin - -",
       "kavor: FILE: - (standard input) given for more than one lane (see kavor --help)\n"},
      {"join a.bin b.bin", ""},
      {"join -o o.bin", ""},
      {"join --width 0 -o o a b", ""},
      {"join --width 9 -o o a b", ""},
      {"join -t 2764 -o o a b", ""},
      {"join --split 2:0 -o o a b", ""},
      {"join --offset=10 -o o a b", ""},
      {"join --later-wins -o o a b", ""},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.line);
    const Said said = ParseLine(c.line);
    EXPECT_FALSE(said.request);
    EXPECT_EQ(said.exit_code, kExitUsage);
    if (!c.err.empty()) {
      EXPECT_EQ(said.err, c.err);
    }
  }
}

// The pattern's bytes of a range of addresses.
std::vector<uint8_t> PatternBytes(int32_t first, int32_t count) {
  std::vector<uint8_t> bytes;
  // The first argument is an address in the pattern, so PatternBytes(0x100, 0x20) holds the bytes
  // of 100h to 11Fh.
  for (int32_t a = first; a < first + count; ++a) bytes.push_back(testing::PatternByte(a));
  return bytes;
}

// A file whose lane `lane` of `lanes`, `width` bytes wide, is the pattern's first `count` bytes;
// the other lanes' bytes are the pattern's inverted.
std::string LaneOfFile(const testing::TempDir& dir, const std::string& name, LaneSplit split,
                       int32_t count) {
  std::vector<uint8_t> bytes;
  int32_t next = 0;
  // Counts file addresses but stops on the lane's own bytes, so the file ends right after the
  // lane's last byte. Lane 0 of 2 with 100h bytes ends at address 510, which makes a file of 511
  // bytes and not 512.
  for (uint32_t a = 0; next < count; ++a) {
    // The remainder is taken first and then divided by the width. For 4:1:2 the stripe is 8, so
    // address 10 leaves 2, and 2 / 2 is lane 1.
    const bool ours = a % split.stripe() / split.width == split.lane;
    // The lane's bytes are numbered without gaps, so cell n of the chip should hold PatternByte(n)
    // whatever the split. The other lanes get the inverted low byte of the file address, FEh at
    // address 1 for example.
    bytes.push_back(ours ? testing::PatternByte(next++) : static_cast<uint8_t>(~a));
  }
  const std::string path = (dir.path() / name).string();
  testing::WriteFile(path, bytes);
  return path;
}

struct ChipRunResult {
  std::string out;
  std::string err;
  int exit_code = 0;
};

// The machine belongs to the caller and keeps its chip between calls, so one line can write and
// the next can verify what was written.
ChipRunResult RunOn(testing::TestMachine& m, const std::string& line) {
  std::ostringstream out, err;
  std::istringstream none;
  Streams io{out, err, none, false};
  const Said said = ParseLine(line);
  // The line never reached a command, so the parser's status and complaint stand for the run and
  // the machine is untouched.
  if (!said.request) return {"", said.err, said.exit_code};
  const int exit_code = RunChipCommand(m.context, *said.request, io, nullptr);
  return {out.str(), err.str(), exit_code};
}

// The chip is the file's lane: written, verified with the same split and not with another, the
// report saying which lane in text and JSON.
TEST(SplitRunTest, AChipWrittenAndVerifiedAsOneLaneOfItsFile) {
  testing::TempDir dir;
  // The second split picks bytes of the same file that must not match the chip. For 2:1:2 against
  // a file laid out as 4:1:2, file bytes 2 and 3 still belong to the right lane, but 6 and 7
  // belong to lane 3.
  const struct {
    LaneSplit split;
    LaneSplit other;
    std::string said;
  } cases[] = {
      {{2, 1, 1}, {2, 0, 1}, "  the file's lane 1 of 2 (--split 2:1)\n"},
      {{4, 2, 1}, {4, 3, 1}, "  the file's lane 2 of 4 (--split 4:2)\n"},
      {{4, 1, 2}, {2, 1, 2}, "  the file's lane 1 of 4, 2 bytes wide (--split 4:1:2)\n"},
  };
  for (const auto& c : cases) {
    const std::string split = SplitText(c.split);
    SCOPED_TRACE(split);
    // The stripe is 2, 4 and 8 in the three cases, so they get three different file names in the
    // one directory.
    const std::string file =
        LaneOfFile(dir, "rom" + std::to_string(c.split.stripe()) + ".bin", c.split, 0x100);
    testing::TestMachine m;
    m.card.Insert(1, testing::ChipOfType(6));
    const ChipRunResult written =
        RunOn(m, "write -t 2764 --range 0-FF --split " + split + " " + file);
    ASSERT_EQ(written.exit_code, kExitOk) << written.err << written.out;
    // The comparison stops before the blank check's line, so the rest of the report is left out of
    // it.
    EXPECT_EQ(written.out.substr(0, written.out.find(" blank check:")),
              "write 2764 0000h-00FFh, gang of 1: ok\n" + c.said);
    for (int32_t a = 0; a < 0x100; ++a) {
      ASSERT_EQ(m.card.ChipIn(1)->Cell(a), testing::PatternByte(a)) << a;
    }
    // The first cell past the range is still blank, so the write kept to 0 to FFh.
    EXPECT_EQ(m.card.ChipIn(1)->Cell(0x100), 0xFF);
    const ChipRunResult verified =
        RunOn(m, "verify -t 2764 --range 0-FF --split " + split + " " + file);
    EXPECT_EQ(verified.exit_code, kExitOk) << verified.err;
    EXPECT_EQ(verified.out,
              "verify 2764 0000h-00FFh, gang of 1: ok\n" + c.said + "  socket 1: ok\n");
    const ChipRunResult report =
        RunOn(m, "verify -t 2764 --range 0-FF --json --split " + split + " " + file);
    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // of its arguments.
    EXPECT_EQ(json::parse(report.out)["split"],
              (json{{"lanes", c.split.lanes}, {"lane", c.split.lane}, {"width", c.split.width}}));
    // The -s is needed because the other lane can differ in size: in the file made for 4:2 lane 3
    // has 255 bytes, one short of the range. A size refusal would end in the usage status, while a
    // failed comparison gives the chip's.
    const ChipRunResult other =
        RunOn(m, "verify -t 2764 --range 0-FF -s --split " + SplitText(c.other) + " " + file);
    EXPECT_EQ(other.exit_code, kExitChipFailed);
    // The whole file is longer than the range, hence -s. Without --split the report has no lane to
    // give; whether the bytes match is not asked here.
    const ChipRunResult whole = RunOn(m, "verify -t 2764 --range 0-FF -s --json " + file);
    EXPECT_EQ(json::parse(whole.out)["split"], nullptr);
  }
  // A lane of the wrong size is refused before the card, naming the lane.
  testing::TestMachine m;
  // The lane holds 256 bytes and the range below takes 128. The file itself has 511 bytes, since
  // it stops at lane 0's last byte, and the refusal states all three numbers.
  const std::string pair = LaneOfFile(dir, "pair.bin", {2, 0, 1}, 0x100);
  const ChipRunResult refused = RunOn(m, "write -t 2764 --range 0-7F --split 2:0 " + pair);
  EXPECT_EQ(refused.exit_code, kExitUsage);
  EXPECT_EQ(refused.err, "kavor: " + pair +
                             ": lane 0 of 2 of a raw file of 511 bytes: 256 bytes for the 128 "
                             "bytes of 0000h-007Fh (-s: only its first bytes)\n");
  // Not one port was touched, which shows that the file is checked before the card is used.
  EXPECT_EQ(m.ports.accesses().size(), 0u);
}

struct JoinRun {
  std::string out;
  std::string err;
  int exit_code = 0;
};

// A caller's stream takes the place of standard output when one is given; the out of the result is
// then empty, and what went to standard error is still returned.
JoinRun RunJoin(const std::string& line, std::ostream* output = nullptr) {
  std::ostringstream out, err;
  const Said said = ParseLine(line);
  if (!said.request) return {"", said.err, said.exit_code};
  std::istringstream none;
  Streams io{output != nullptr ? *output : out, err, none, false};
  const int exit_code = JoinFiles(*said.request, io);
  return {out.str(), err.str(), exit_code};
}

// Lanes of `count` bytes each: lane k's byte i is the pattern's at 1000h * k + i.
std::vector<std::vector<uint8_t>> PatternLanes(int lanes, int32_t count) {
  std::vector<std::vector<uint8_t>> bytes;
  // Lanes start 1000h apart, so with counts up to 1000h no two of them share an address of the
  // pattern.
  for (int k = 0; k < lanes; ++k) bytes.push_back(PatternBytes(0x1000 * k, count));
  return bytes;
}

// The lanes woven by hand: W bytes of lane 0, W of lane 1, ..., FFh in a shorter lane's place,
// up to the last byte a lane gives.
std::vector<uint8_t> Woven(const std::vector<std::vector<uint8_t>>& lanes, size_t width) {
  std::vector<uint8_t> bytes;
  // Fill bytes are pushed like the others, but this moves only when a lane really gave a byte, so
  // the fill after the last real byte can be cut off at the end.
  size_t end = 0;  // past the last byte a lane gave
  size_t longest = 0;
  for (const auto& lane : lanes) longest = std::max(longest, lane.size());
  for (size_t from = 0; from < longest; from += width) {
    for (const auto& lane : lanes) {
      // A full width is taken from every lane even where it has run out, since the bytes of the
      // following lanes would otherwise slide down to wrong addresses.
      for (size_t i = from; i < from + width; ++i) {
        bytes.push_back(i < lane.size() ? lane[i] : 0xFF);
        if (i < lane.size()) end = bytes.size();
      }
    }
  }
  // Lanes of 40h and 20h bytes, one byte wide, push 80h bytes; the last real one is lane 0's at
  // 7Eh, so 7Fh remain.
  bytes.resize(end);
  return bytes;
}

// Writes the lanes as lane0.bin, lane1.bin and so on and returns their paths, each with a space
// before it, ready to be appended to a command. The names repeat, so a second call in the same
// directory overwrites the files of the first.
std::string LaneFiles(const testing::TempDir& dir, const std::vector<std::vector<uint8_t>>& lanes,
                      std::vector<std::string>& paths) {
  std::string words;
  paths.clear();
  for (size_t k = 0; k < lanes.size(); ++k) {
    paths.push_back((dir.path() / ("lane" + std::to_string(k) + ".bin")).string());
    testing::WriteFile(paths.back(), lanes[k]);
    words += " " + paths.back();
  }
  return words;
}

std::string SumsText(const std::vector<uint8_t>& bytes) {
  // The sums come from the same SumsOf that the program offers, so the comparison settles which
  // bytes are summed and how they are printed, not the arithmetic of the sums.
  const ReadSums sums = SumsOf(bytes);
  return "check sum " + sums.checksum + "  crc32 " + sums.crc32 + "  sha1 " + sums.sha1;
}

TEST(JoinTest, TheFilesWovenLaneByLaneWithTheReportInText) {
  testing::TempDir dir;
  // In the cases 4 by 2 with 81h bytes and 3 by 3 with 40h the count is no multiple of the width,
  // so the last stripe is not filled.
  const struct {
    int lanes;
    int width;
    int32_t count;
  } cases[] = {{2, 1, 0x100}, {2, 2, 0x100}, {4, 1, 0x80},
               {4, 2, 0x81},  {3, 3, 0x40},  {8, 1, 0x20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lanes) + " lanes " + std::to_string(c.width) + " wide");
    std::vector<std::string> paths;
    const auto lanes = PatternLanes(c.lanes, c.count);
    const std::string out = (dir.path() / "joined.bin").string();
    // LaneFiles writes the files while this argument is being built, so they are there when
    // RunJoin starts.
    const JoinRun run = RunJoin("join --width " + std::to_string(c.width) + " -o " + out +
                                LaneFiles(dir, lanes, paths));
    ASSERT_EQ(run.exit_code, kExitOk) << run.err;
    const std::vector<uint8_t> want = Woven(lanes, static_cast<size_t>(c.width));
    EXPECT_EQ(testing::ReadFile(out), want);
    const size_t size = want.size();
    // For 4 lanes of 81h bytes, 2 wide, this is 516 while the joined size is 519: in the last
    // stripe lanes 0 to 2 each leave one gap, and the one after lane 3's byte is cut off.
    const size_t given = static_cast<size_t>(c.lanes * c.count);
    // A last stripe that the lanes do not fill has gaps.
    const std::string gaps = given == size ? ""
                                           : ", " + std::to_string(given) +
                                                 " of them from the files (the sums take the gaps "
                                                 "as FFh)";
    EXPECT_EQ(run.out, "joined " + std::to_string(c.lanes) + " lanes, " + std::to_string(c.width) +
                           (c.width == 1 ? " byte" : " bytes") + " wide, into " + out + ": " +
                           SpanText(0, int64_t(size) - 1) + ", " + std::to_string(size) + " bytes" +
                           gaps + "; " + SumsText(want) + "\n");
    EXPECT_EQ(run.err, "");
  }
}

TEST(JoinTest, ShorterLanesWithSAreGapsWhichTheSumsTakeAsFF) {
  testing::TempDir dir;
  std::vector<std::string> paths;
  const std::vector<std::vector<uint8_t>> lanes = {PatternBytes(0, 0x40),
                                                   PatternBytes(0x100, 0x20)};
  const std::string words = LaneFiles(dir, lanes, paths);
  const std::string out = (dir.path() / "joined.hex").string();
  const JoinRun refused = RunJoin("join -o " + out + words);
  EXPECT_EQ(refused.exit_code, kExitUsage);
  EXPECT_EQ(refused.err, "kavor: the lanes differ in size: lane 0 (" + paths[0] +
                             ") holds 0000h-003Fh, 64 bytes; lane 1 (" + paths[1] +
                             ") holds 0000h-001Fh, 32 bytes (-s: the rest of a shorter lane is a "
                             "gap)\n");
  // The refused join must leave no file, and the next run, with the same output path, starts from
  // none.
  EXPECT_FALSE(std::filesystem::exists(out));

  const JoinRun run = RunJoin("join -s -o " + out + words);
  ASSERT_EQ(run.exit_code, kExitOk) << run.err;
  // The Intel HEX file keeps the gaps; the sums are those of the raw file, the gaps FFh.
  Image want;
  // Lane 0 goes to the even addresses and lane 1 to the odd ones until it ends at 3Fh. From 40h on
  // only even addresses hold data, which makes 64 + 32 = 96 bytes given.
  for (size_t i = 0; i < 0x40; ++i) {
    ASSERT_TRUE(want.Add(static_cast<uint32_t>(2 * i), {&lanes[0][i], 1}).ok());
    if (i < 0x20) {
      ASSERT_TRUE(want.Add(static_cast<uint32_t>(2 * i + 1), {&lanes[1][i], 1}).ok());
    }
  }
  const Result<ImageFile> written = ReadImageFile(out);
  ASSERT_TRUE(written.ok()) << written.message();
  EXPECT_EQ(written->format, "ihex");
  EXPECT_EQ(written->image, want);
  const std::vector<uint8_t> raw = Woven(lanes, 1);
  // The last byte is lane 0's at 2 * 63 = 7Eh, so the raw form has 127 bytes, 31 of them gaps.
  ASSERT_EQ(raw.size(), 0x7Fu);
  EXPECT_EQ(run.out, "joined 2 lanes, 1 byte wide, into " + out +
                         ": 0000h-007Eh, 127 bytes, 96 of them from the files (the sums take the "
                         "gaps as FFh); " +
                         SumsText(raw) + "\n");
}

TEST(JoinTest, TheJsonReportHoldsEveryKeyWithItsValue) {
  testing::TempDir dir;
  std::vector<std::string> paths;
  const auto lanes = PatternLanes(2, 0x40);
  const std::string words = LaneFiles(dir, lanes, paths);
  const std::string out = (dir.path() / "joined.s19").string();
  const JoinRun run = RunJoin("join --width 2 --json -o " + out + words);
  ASSERT_EQ(run.exit_code, kExitOk) << run.err;
  const std::vector<uint8_t> want = Woven(lanes, 2);
  const ReadSums sums = SumsOf(want);
  json files = json::array();
  for (size_t k = 0; k < 2; ++k) {
    files.push_back({{"file", paths[k]},
                     {"lane", k},
                     {"format", "raw"},
                     {"range", {0, 0x3F}},
                     {"bytes", 0x40}});
  }
  // The report is compared as a whole, so a key too many fails as well as one missing. Here bytes
  // and file_bytes agree because two full lanes of 40h leave no gap. The check sum and crc32 are
  // numbers in JSON but hexadecimal text in ReadSums, hence the conversion; the sha1 stays text.
  const json expected{{"command", "join"},
                      {"ok", true},
                      {"failure", nullptr},
                      {"lanes", 2},
                      {"width", 2},
                      {"files", files},
                      {"output", out},
                      {"format", "s19"},
                      {"range", {0, 0x7F}},
                      {"bytes", 0x80},
                      {"file_bytes", 0x80},
                      {"checksum", std::stoul(sums.checksum, nullptr, 16)},
                      {"crc32", std::stoul(sums.crc32, nullptr, 16)},
                      {"sha1", sums.sha1}};
  EXPECT_EQ(json::parse(run.out), expected);
  const Result<ImageFile> written = ReadImageFile(out);
  ASSERT_TRUE(written.ok()) << written.message();
  // The report names the kind that was written, s19, while reading the file back gives srec.
  EXPECT_EQ(written->format, "srec");
  // One segment means that the woven bytes lie without a break, and it must exist before the next
  // line looks into it.
  ASSERT_EQ(written->image.segments().size(), 1u);
  EXPECT_EQ(written->image.segments()[0].bytes, want);
  // -q: the file, and no report.
  std::filesystem::remove(out);
  const JoinRun quiet = RunJoin("join --width 2 -q -o " + out + words);
  EXPECT_EQ(quiet.exit_code, kExitOk);
  EXPECT_EQ(quiet.out, "");
  // The earlier file was removed before this run, so this one is the quiet run's own.
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST(JoinTest, ADashIsStandardOutputTheReportThenOnStandardError) {
  testing::TempDir dir;
  std::vector<std::string> paths;
  const auto lanes = PatternLanes(2, 0x10);
  const std::string words = LaneFiles(dir, lanes, paths);
  const std::vector<uint8_t> want = Woven(lanes, 1);
  const JoinRun raw = RunJoin("join -o -" + words);
  ASSERT_EQ(raw.exit_code, kExitOk) << raw.err;
  // Standard output must hold the file's bytes and nothing else; a single line of the report among
  // them would spoil a raw image sent down a pipe.
  EXPECT_EQ(raw.out, std::string(want.begin(), want.end()));
  EXPECT_EQ(raw.err, "joined 2 lanes, 1 byte wide, into standard output: 0000h-001Fh, 32 bytes; " +
                         SumsText(want) + "\n");
  const JoinRun hex = RunJoin("join --format ihex --json -o -" + words);
  ASSERT_EQ(hex.exit_code, kExitOk) << hex.err;
  EXPECT_EQ(hex.out.substr(0, 1), ":");
  EXPECT_NE(hex.out.find(":00000001FF"), std::string::npos);
  // JSON keeps the dash as it was given, where the text report says standard output. Parsing all
  // of standard error also shows that nothing but the report is there.
  EXPECT_EQ(json::parse(hex.err)["output"], "-");
  EXPECT_EQ(json::parse(hex.err)["format"], "ihex");
}

// Refuses both ways a stream hands over its bytes: overflow for single characters and xsputn for
// blocks. With either one left out, the base class's version would decide the outcome. The ostream
// above it turns the refusal into its error state.
class TakesNothing : public std::streambuf {
 protected:
  int overflow(int) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(JoinTest, AnOutputThatTakesNothingIsAFailureTheJsonSaysSo) {
  testing::TempDir dir;
  std::vector<std::string> paths;
  const std::string words = LaneFiles(dir, PatternLanes(2, 0x10), paths);
  TakesNothing full;
  std::ostream out(&full);
  const JoinRun run = RunJoin("join --json -o -" + words, &out);
  EXPECT_EQ(run.exit_code, kExitFailure);
  // Standard error holds the complaint on its first line and the JSON report after it, so the
  // first newline is where they part.
  const size_t line = run.err.find('\n');
  ASSERT_NE(line, std::string::npos) << run.err;
  EXPECT_EQ(run.err.rfind("kavor: standard output: cannot write: ", 0), 0u) << run.err;
  const json report = json::parse(run.err.substr(line + 1));
  EXPECT_EQ(report["ok"], false);
  // The failure text is the complaint without its 7 characters of "kavor: " and without the
  // newline.
  EXPECT_EQ(report["failure"], run.err.substr(7, line - 7));
}

// Every refusal names its file or option and writes nothing; a file that cannot be read, and
// an output that cannot be made, are 3.
TEST(JoinTest, EachRefusalBeforeAnythingIsWritten) {
  testing::TempDir dir;
  const auto at = [&dir](const std::string& name) { return (dir.path() / name).string(); };
  std::vector<std::string> paths;
  const std::string words = LaneFiles(dir, PatternLanes(2, 0x10), paths);
  // The lanes as they were before any run. Several rows name a lane's own file as the output, and
  // a join that opened it for writing first would destroy its input.
  const std::vector<uint8_t> lane0 = testing::ReadFile(paths[0]);
  const std::vector<uint8_t> lane1 = testing::ReadFile(paths[1]);
  testing::WriteFile(at("empty.bin"), {});
  const std::string end_only = ":00000001FF\n";
  testing::WriteFile(at("nodata.hex"), std::vector<uint8_t>(end_only.begin(), end_only.end()));
  // A sound data record with no end record after it. Under the name .dat the content gives it away
  // as a load file, under .hex the name does, and the two refusals are worded differently.
  const std::string broken = ":0400000001020304F2\n";
  testing::WriteFile(at("broken.dat"), std::vector<uint8_t>(broken.begin(), broken.end()));
  testing::WriteFile(at("broken.hex"), std::vector<uint8_t>(broken.begin(), broken.end()));
  // A lane at 80000000h: its second byte of each pair would lie past 32 bits.
  const std::string high = ":0200000480007A\n:0100000001FE\n:00000001FF\n";
  testing::WriteFile(at("high.hex"), std::vector<uint8_t>(high.begin(), high.end()));
  // Lanes that spread the join over more than 16 MiB.
  const std::string far = ":0200000400807A\n:0100000001FE\n:00000001FF\n";
  testing::WriteFile(at("far.hex"), std::vector<uint8_t>(far.begin(), far.end()));
  std::filesystem::create_directory(at("sub"));
  // These links, and the path through sub/.. further down, name a lane's file under another
  // spelling, so comparing paths as text would not find them.
  std::filesystem::create_hard_link(paths[0], at("hard.bin"));
  std::filesystem::create_symlink(paths[1], at("soft.bin"));
  const std::string out = at("out.bin");
  const struct {
    std::string arguments;  // after "join "
    int exit_code;
    std::string err;  // whole, or its beginning where it ends with the system's words
    bool whole;
  } cases[] = {
      {"-o " + out + " " + paths[0] + " " + at("empty.bin"), kExitUsage,
       "kavor: " + at("empty.bin") + ": empty\n", true},
      {"-o " + out + " " + at("nodata.hex") + " " + paths[0], kExitUsage,
       "kavor: " + at("nodata.hex") + ": malformed Intel HEX file: line 1: file contains no data\n",
       true},
      {"-o " + out + " " + at("broken.dat") + " " + paths[0], kExitUsage,
       "kavor: " + at("broken.dat") +
           ": begins as a load file but is none: malformed Intel HEX file: line 2: no "
           "end-of-file record\n",
       true},
      {"-o " + out + " " + at("broken.hex") + " " + paths[0], kExitUsage,
       "kavor: " + at("broken.hex") + ": malformed Intel HEX file: ", false},
      {"-o " + out + " " + paths[0] + " " + at("missing.bin"), kExitFailure,
       "kavor: " + at("missing.bin") + ": ", false},
      {"--format elf -o " + out + words, kExitUsage,
       "kavor: --format elf: no such format (see kavor --help)\n", true},
      {"-o " + paths[1] + words, kExitUsage,
       "kavor: -o: '" + paths[1] + "' is the file of lane 1\n", true},
      {"-o " + at("hard.bin") + words, kExitUsage,
       "kavor: -o: '" + at("hard.bin") + "' is the file of lane 0, '" + paths[0] + "'\n", true},
      {"-o " + at("soft.bin") + words, kExitUsage,
       "kavor: -o: '" + at("soft.bin") + "' is the file of lane 1, '" + paths[1] + "'\n", true},
      {"-o " + at("sub/../lane0.bin") + words, kExitUsage,
       "kavor: -o: '" + at("sub/../lane0.bin") + "' is the file of lane 0, '" + paths[0] + "'\n",
       true},
      {"-o " + at("missing/out.bin") + words, kExitFailure, "kavor: -o: '" + at("missing/out.bin"),
       false},
      {"-o " + at("sub") + words, kExitFailure,
       "kavor: -o: '" + at("sub") + "' is not a regular file", false},
      {"-s -o " + out + " " + paths[0] + " " + at("high.hex"), kExitUsage,
       "kavor: " + at("high.hex") +
           ": lane 1's data at 80000000h goes to 100000001h joined, past FFFFFFFFh\n",
       true},
      {"-s -o " + out + " " + paths[0] + " " + at("far.hex"), kExitUsage,
       "kavor: the joined image would span 0000h-1000001h, 16777218 bytes, more than a join "
       "makes (16 MiB)\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const JoinRun run = RunJoin("join " + c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code);
    // Where the message ends in the system's own words, only as much of it is compared as the row
    // gives.
    EXPECT_EQ(c.whole ? run.err : run.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(testing::ReadFile(paths[0]), lane0);
    EXPECT_EQ(testing::ReadFile(paths[1]), lane1);
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::cli
