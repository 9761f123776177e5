// kavor's input options and files: -s, --later-wins, --offset across 32 bits, "-" for standard
// input, and the exit status of each refusal: 2 for content the command cannot do, 3 for a
// file that cannot be read; a raw range read back with the same --range.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/image_files.h"
#include "cli/run.h"
#include "testing/patterned_chip.h"
#include "testing/temp_dir.h"
#include "testing/test_machine.h"

namespace kavor::cli {
namespace {
namespace KAVOR_UNITY_ID {

// Feeds command lines, each written as one string, to ParseCommandLine and checks what becomes of
// their file options. The request that comes out is compared field by field, handed to
// LoadRangeImage for the bytes or the refusal, or run against a test machine's chip. ParseLine
// cuts the string at white space and knows no quoting, so a path with a space in it would fall
// apart into two words; what the parser prints is dropped. The tests share no state: those that
// need files make a temporary directory of their own and fill it before the request is used.
Parsed ParseLine(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  std::ostringstream out, err;
  return ParseCommandLine("kavor", words, "", "1.0.0", out, err);
}

TEST(InputOptionsTest, OffsetsSpanThe32BitSpaceEitherSign) {
  // The digits are hexadecimal with or without 0x, and the largest magnitude is FFFFFFFFh under
  // either sign; 100000000h is one past it. The LL matters: 0xFFFE0000 alone is a 32-bit unsigned
  // value, and negating it would wrap to 20000h.
  const std::vector<std::pair<std::string, std::optional<int64_t>>> cases{
      {"0", 0},
      {"-FFFE0000", -0xFFFE0000LL},
      {"FFFFFFFF", 0xFFFFFFFFLL},
      {"-ffffffff", -0xFFFFFFFFLL},
      {"+0x100", 0x100},
      {"100000000", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"12G", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseOffset(text), value) << text;
}

TEST(InputOptionsTest, EachInputOptionReachesTheRequest) {
  // A row with taken false is checked for its exit status alone, so its other fields are fillers.
  // No offset and an offset of 0 stay apart: --offset=0 must arrive as 0, not as an empty
  // optional.
  const struct {
    const char* line;
    bool taken;
    std::optional<int64_t> offset;
    bool size_mismatch_ok;
    bool later_wins;
    const char* file;
  } cases[] = {
      {"write -t 27101 --offset=-FFFE0000 bios.hex", true, -0xFFFE0000LL, false, false, "bios.hex"},
      {"verify -t 2764 -s part.bin", true, std::nullopt, true, false, "part.bin"},
      {"verify -t 2764 --size-mismatch-ok part.bin", true, std::nullopt, true, false, "part.bin"},
      {"write -t 2764 --later-wins twice.hex", true, std::nullopt, false, true, "twice.hex"},
      {"write -t 2764 -", true, std::nullopt, false, false, "-"},
      {"verify -t 2764 --offset=0 -", true, 0, false, false, "-"},
      {"verify -t 2764 --tray -", false, std::nullopt, false, false, ""},
      {"verify -t 2764 --offset=100000000 x.hex", false, std::nullopt, false, false, ""},
      {"read -t 2764 -s -o x.bin", false, std::nullopt, false, false, ""},
      {"blank -t 2764 --later-wins", false, std::nullopt, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Parsed parsed = ParseLine(c.line);
    ASSERT_EQ(parsed.request.has_value(), c.taken);
    if (!c.taken) {
      EXPECT_EQ(parsed.exit_code, kExitUsage);
      continue;
    }
    EXPECT_EQ(parsed.request->offset, c.offset);
    EXPECT_EQ(parsed.request->size_mismatch_ok, c.size_mismatch_ok);
    EXPECT_EQ(parsed.request->later_wins, c.later_wins);
    EXPECT_EQ(parsed.request->file, c.file);
  }
}

void Write(const std::filesystem::path& path, const std::string& bytes) {
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before the next line runs.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The exit status each refusal gives, through the request as the command line takes it.
TEST(InputFilesTest, ContentTheCommandCannotDoIsTwoAndAFileThatCannotBeReadThree) {
  testing::TempDir dir;
  Write(dir.path() / "fw.hex", "<html><body>404 Not Found</body></html>\n");
  Write(dir.path() / "empty.bin", "");
  Write(dir.path() / "short.bin", std::string(0x1000, 'x'));
  // The first record puts 01 02 03 04 at 0 to 3, the second puts 09 at address 1 again. That is
  // refused unless --later-wins is given, and then gives 01 09 03 04.
  Write(dir.path() / "twice.hex", ":0400000001020304F2\n:0100010009F5\n:00000001FF\n");
  std::filesystem::create_directory(dir.path() / "folder.hex");
  const struct {
    const char* arguments;  // after "verify -t 2764 "
    int exit_code;          // kExitOk: the bytes below
    std::vector<uint8_t> first_bytes;
    uint8_t last_byte;  // the range's
  } cases[] = {
      {"fw.hex", kExitUsage, {}, 0},
      {"empty.bin", kExitUsage, {}, 0},
      {"short.bin", kExitUsage, {}, 0},
      {"--range 1000-1FFF short.bin", kExitOk, {'x', 'x'}, 'x'},
      {"-s short.bin", kExitOk, {'x', 'x'}, 0xFF},
      {"twice.hex", kExitUsage, {}, 0},
      {"--later-wins --range 0-3 twice.hex", kExitOk, {1, 9, 3, 4}, 4},
      {"--format elf twice.hex", kExitUsage, {}, 0},
      {"missing.bin", kExitFailure, {}, 0},
      {"folder.hex", kExitFailure, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::string line = std::string("verify -t 2764 ") + c.arguments;
    // The file name is the row's last word, so what follows the last space is replaced by its full
    // path and the options before it stay as they are.
    const size_t file = line.rfind(' ') + 1;
    line.replace(file, std::string::npos, (dir.path() / line.substr(file)).string());
    const Parsed parsed = ParseLine(line);
    ASSERT_TRUE(parsed.request);
    const AddressRange range = parsed.request->range.value_or(AddressRange{0, 0x1FFF});
    const RangeImage image = LoadRangeImage(*parsed.request, range, 0x1FFF);
    if (c.exit_code != kExitOk) {
      ASSERT_TRUE(image.refusal);
      EXPECT_EQ(image.refusal->exit_code, c.exit_code) << image.refusal->message;
      continue;
    }
    // The message is streamed only when the assertion fails, which is when there is a refusal to
    // read it from.
    ASSERT_FALSE(image.refusal) << image.refusal->message;
    // The size is settled first, since std::equal reads as many image bytes as the row lists. With
    // -s the 1000h bytes of short.bin leave 1FFFh at FFh; with --range 1000-1FFF they fill the
    // range, which then ends in x.
    ASSERT_EQ(image.bytes.size(), static_cast<size_t>(range.last - range.first + 1));
    EXPECT_TRUE(std::equal(c.first_bytes.begin(), c.first_bytes.end(), image.bytes.begin()));
    EXPECT_EQ(image.bytes.back(), c.last_byte);
  }
}

// A range read into a raw file is written and verified back with the same --range.
TEST(InputFilesTest, ARangeReadToARawFileIsWrittenAndVerifiedWithTheSameRange) {
  testing::TempDir dir;
  const std::string part = (dir.path() / "part.bin").string();
  auto run = [&](testing::TestMachine& m, const std::string& line) {
    std::ostringstream out, err;
    std::istringstream answers;
    Streams io{out, err, answers, false};
    const Parsed parsed = ParseLine(line);
    EXPECT_TRUE(parsed.request) << line;
    return parsed.request ? RunChipCommand(m.context, *parsed.request, io, nullptr) : -1;
  };
  testing::TestMachine source;
  source.card.Insert(1, testing::PatternedChip(6));
  ASSERT_EQ(run(source, "read -t 2764 --range 1000-1FFF -o " + part), kExitOk);
  testing::TestMachine target;
  target.card.Insert(1, testing::ChipOfType(6));
  EXPECT_EQ(run(target, "write -t 2764 --range 1000-1FFF " + part), kExitOk);
  EXPECT_EQ(run(target, "verify -t 2764 --range 1000-1FFF " + part), kExitOk);
  // An offset of 0 is not the same as none: without the option the file is taken to begin at the
  // range's first address, as the two runs above show, and with it the same file is refused.
  EXPECT_EQ(run(target, "verify -t 2764 --range 1000-1FFF --offset=0 " + part), kExitUsage);
  // The rest of the chip was left blank.
  EXPECT_EQ(run(target, "blank -t 2764 --range 0-FFF"), kExitOk);
  EXPECT_EQ(run(target, "blank -t 2764 --range 1000-1FFF"), kExitChipFailed);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::cli
