// Reading files: every format as srec_cat writes it, named, and Intel HEX and S-records
// guessed from the content; raw for anything else, text and the other formats too; malformed
// records and unreadable files as failures that say what and where, never an end of the program.
#include "formats/read_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/file_formats.h"
#include "formats_fixture.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using ReadFileTest = FormatsTest;

// Checks ReadImageFile, which turns a file into an image with addresses, the name of the format it
// was read as, and warnings. A format named by the caller comes first, then one the extension
// stands for, then the content, which leads to Intel HEX, S-records or raw. The good load files
// are made by srec_cat from known pieces, so the expected image does not depend on the reader
// under test. In a failure, error_number is nonzero where the system could not read the file and 0
// for bad content or an unknown format.
TEST_F(ReadFileTest, EveryFormatSrecCatWritesIsReadNamedAndIntelHexAndSRecordsGuessed) {
  const std::vector<Piece> low = {{0x0000, Pattern(0x30, 1)}, {0x0100, Pattern(5, 9)}};
  // Ends at FFFFh, the last address that 16 bits can hold, with long gaps that have to come back
  // as gaps.
  const std::vector<Piece> gaps = {
      {0x0010, Pattern(0x21, 3)}, {0x7FF0, Pattern(0x10, 4)}, {0xFF00, Pattern(0x100, 5)}};
  // The first piece runs from FFF0h to 1000Fh, across the end of 16-bit addresses, so an Intel HEX
  // file needs an extended address record in the middle of it.
  const std::vector<Piece> past_64k = {{0xFFF0, Pattern(0x20, 6)}, {0x1FF00, Pattern(0x100, 7)}};
  const std::vector<Piece> high = {{0x00123456, Pattern(0x40, 8)}};
  const struct {
    const char* srec_cat;  // the output option
    std::vector<Piece> pieces;
    const char* format;  // the name it reads as
  } cases[] = {
      {"-intel", low, "ihex"},
      {"-intel", gaps, "ihex"},
      {"-intel", past_64k, "ihex"},
      {"-intel", high, "ihex"},
      {"-intel -address-length=2", low, "ihex"},
      {"-intel -crlf", gaps, "ihex"},
      {"-motorola", low, "srec"},
      {"-motorola", gaps, "srec"},
      {"-motorola -address-length=3", past_64k, "srec"},
      {"-motorola -address-length=4", high, "srec"},
      {"-motorola -crlf", gaps, "srec"},
      {"-tektronix", gaps, "tektronix"},
      {"-tektronix-extended", past_64k, "tektronix-extended"},
      {"-mos-tech", gaps, "mos-tech"},
      {"-ascii-hex", past_64k, "ascii-hex"},
      {"-wilson", past_64k, "wilson"},
      {"-ti-txt", past_64k, "ti-txt"},
      {"-ti-tagged", gaps, "ti-tagged"},
      {"-signetics", gaps, "signetics"},
      {"-needham-hexadecimal", past_64k, "needham"},
      {"-ohio-scientific", low, "ohio-scientific"},
      {"-formatted-binary", {{0, Pattern(0x40, 2)}}, "formatted-binary"},
      {"-four-packed-code", {{0x10, Pattern(0x40, 2)}}, "four-packed-code"},
      {"-emon52", gaps, "emon52"},
      {"-fast-load", gaps, "fast-load"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string what = std::string(c.srec_cat) + " #" + std::to_string(n);
    // The extension .txt stands for no format here, so the first read has only the content to go
    // by.
    const std::string file = File("in" + std::to_string(n++) + ".txt");
    ASSERT_TRUE(SrecCat(SrecCatInputs(c.pieces, "in") + " -o '" + file + "' " + c.srec_cat))
        << what;
    const Result<ImageFile> guessed = ReadImageFile(file);
    ASSERT_TRUE(guessed.ok()) << what << ": " << guessed.message();
    // Just these two are recognised without being named. A file in another format comes back as
    // raw, and its image is then its own bytes from address 0 and not the pieces.
    const bool told = c.format == std::string("ihex") || c.format == std::string("srec");
    EXPECT_EQ(guessed->format, told ? c.format : "raw") << what;
    EXPECT_EQ(guessed->image, told ? ImageOf(c.pieces) : ImageOf({{0, testing::ReadFile(file)}}))
        << what;
    for (const std::string& warning : guessed->warnings) {
      // With position 0, rfind looks at the start only, so this asks whether the warning begins
      // with the path.
      EXPECT_EQ(warning.rfind(file + ": ", 0), 0u) << what << ": " << warning;
    }
    // The same file again with its format named: what was raw above now has to give back the
    // pieces.
    const Result<ImageFile> named = ReadImageFile(file, c.format);
    ASSERT_TRUE(named.ok()) << what << ": " << named.message();
    EXPECT_EQ(named->image, ImageOf(c.pieces)) << what;
  }
}

TEST_F(ReadFileTest, WarningsNameTheFile) {
  // srec_cat writes S-records without a termination record; SRecord's reader notes that.
  ASSERT_TRUE(SrecCat(SrecCatInputs({{0, Pattern(0x40, 1)}}, "in") + " -o '" + File("a.s19") +
                      "' -motorola"));
  const Result<ImageFile> read = ReadImageFile(File("a.s19"));
  ASSERT_TRUE(read.ok()) << read.message();
  // A warning does not make the read fail, and it carries the path and the line as a failure does.
  EXPECT_EQ(read->warnings,
            std::vector<std::string>{File("a.s19") +
                                     ": line 5: warning: no execution start address record"});
}

// Near misses such as a lone colon or text that starts with S have to stay raw instead of failing
// as broken records. An empty file is accepted here as an image without bytes; it is LoadIntoRange
// that refuses one.
TEST_F(ReadFileTest, AnythingElseIsRawFromAddressZero) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"a blank chip", std::vector<uint8_t>(0x800, 0xFF)},
      {"zeros", std::vector<uint8_t>(0x800, 0x00)},
      {"a pattern", Pattern(0x2000, 0x55)},
      {"text", Text("Hello, world\nthis is a text file, not a load file\n")},
      {"text with colons", Text("copyright: 1987\n: not a record\n")},
      {"text that starts with S", Text("Serial number 1234\nS-curve\n")},
      {"one colon", Text(":")},
  };
  for (const auto& c : cases) {
    // One file is used over and over, so each case has to replace the one before in full, as a
    // short text does after 2000h bytes of pattern.
    testing::WriteFile(File("raw.bin"), c.bytes);
    const Result<ImageFile> read = ReadImageFile(File("raw.bin"));
    ASSERT_TRUE(read.ok()) << c.what << ": " << read.message();
    EXPECT_EQ(read->format, "raw") << c.what;
    EXPECT_EQ(read->image, ImageOf({{0, c.bytes}})) << c.what;
  }
}

TEST_F(ReadFileTest, RawNamedReadsALoadFileAsItsBytes) {
  ASSERT_TRUE(SrecCat(SrecCatInputs({{0x10, Pattern(16, 1)}}, "in") + " -o '" + File("a.hex") +
                      "' -intel"));
  // The name "binary" is a second one for raw and is reported back as "raw". It wins over both the
  // extension and the content.
  const Result<ImageFile> read = ReadImageFile(File("a.hex"), "binary");
  ASSERT_TRUE(read.ok()) << read.message();
  EXPECT_EQ(read->format, "raw");
  EXPECT_EQ(read->image, ImageOf({{0, testing::ReadFile(File("a.hex"))}}));
}

// Nothing falls back to raw or to another format once one is asked for: S-records in bad.hex fail
// as Intel HEX, and so does bad.s19 when ihex is named. The sums in the messages include the check
// sum itself: 04h + 01h + 02h + 03h + 04h + F1h = FFh where Intel HEX needs 00h, and 07h + 0Ah +
// 0Eh = 1Fh where an S-record needs FFh.
TEST_F(ReadFileTest, MalformedRecordsAreTheFilesFailure) {
  const struct {
    const char* what;
    std::string content;
    const char* name;     // the file's, whose extension asks for its format
    const char* format;   // named, or by the name when empty
    std::string message;  // after "<path>: "
  } cases[] = {
      {"Intel HEX, a wrong check sum", ":0400000001020304F1\n:00000001FF\n", "bad.hex", "",
       "malformed Intel HEX file: line 1: checksum mismatch (FF != 00)"},
      {"Intel HEX, a bad second record", ":0400000001020304F2\n:04000400010203X4EE\n:00000001FF\n",
       "bad.hex", "",
       "malformed Intel HEX file: line 2: no record: 'X' at column 16 is no hex digit"},
      {"Intel HEX, a record cut short", ":0400000001020304F2\n:040004000102\n:00000001FF\n",
       "bad.hex", "", "malformed Intel HEX file: line 2: "},
      {"Intel HEX after blank lines", "\n\n:0400000001020304F1\n:00000001FF\n", "bad.hex", "",
       "malformed Intel HEX file: line 3: checksum mismatch (FF != 00)"},
      {"Intel HEX, contradictory bytes", ":0400000001020304F2\n:0100010009F5\n:00000001FF\n",
       "bad.hex", "", "malformed Intel HEX file: contradictory values at address 0001h"},
      {"S-record, a wrong check sum", "S1070000010203040E\nS9030000FC\n", "bad.s19", "",
       "malformed Motorola S-record file: line 1: checksum mismatch (1F != FF)"},
      {"S-record, an unknown record type", "S1070000010203040EE\nSX030000FC\n", "bad.srec", "",
       "malformed Motorola S-record file: line 2: no record: 'X' at column 2 is no hex digit"},
      {"S-record, a record of odd length", "S1070000010203040EE\nS9030000FC\n", "bad.srec", "",
       "malformed Motorola S-record file: line 1: "},
      {"a load file named for raw bytes", std::string("\x01\x02\xFF", 3), "bad.bin", "ihex",
       "malformed Intel HEX file: "},
      {"S-records named as Intel HEX", "S1070000010203040EE\n", "bad.s19", "ihex",
       "malformed Intel HEX file: "},
      {"S-records in a .hex file", "S1070000010203040EE\n", "bad.hex", "",
       "malformed Intel HEX file: line 1: no record: it does not begin with ':'"},
  };
  for (const auto& c : cases) {
    testing::WriteFile(File(c.name), Text(c.content));
    const Result<ImageFile> read = ReadImageFile(File(c.name), c.format);
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.failure().error_number, 0) << c.what;
    const std::string expected = File(c.name) + ": " + c.message;
    EXPECT_EQ(read.message().substr(0, expected.size()), expected) << c.what;
    // The message has to carry the path the caller gave; a descriptor's path would not tell anyone
    // which file is bad.
    EXPECT_EQ(read.message().find("/proc/self/fd"), std::string::npos) << c.what;
  }
}

TEST_F(ReadFileTest, EveryReaderOnContentNotItsOwnFailsAndReturns) {
  // A reader that ended the program would end this test program with it.
  const std::vector<uint8_t> contents[] = {
      {},
      Pattern(0x1000, 0x3A),
      Text(":10000000\nS1\n/\n%\n$A\n\x02 \n"),
      std::vector<uint8_t>(0x200, 0xFF),
  };
  int n = 0;
  for (const auto& content : contents) {
    testing::WriteFile(File("other.bin"), content);
    // Goes through the reader's own list of names, so a format added there is tried here without a
    // change.
    for (std::string_view format : InputFormatNames()) {
      const Result<ImageFile> read = ReadImageFile(File("other.bin"), format);
      // Raw takes any content, the empty file too, so it is the one format that has to succeed.
      if (format == "raw") {
        ASSERT_TRUE(read.ok()) << format << " #" << n;
        EXPECT_EQ(read->image, ImageOf({{0, content}})) << format << " #" << n;
      } else if (!read.ok()) {
        // Another reader may accept content that is not its own. What is fixed is that it returns,
        // and that a refusal names the file and calls it malformed.
        EXPECT_EQ(read.message().rfind(File("other.bin") + ": malformed ", 0), 0u)
            << format << " #" << n << ": " << read.message();
      }
    }
    ++n;
  }
}

TEST_F(ReadFileTest, FilesThatCannotBeReadAndUnknownFormats) {
  std::filesystem::create_directory(File("folder"));
  // A file that can be read, so the unknown format is the only thing that can fail its row.
  testing::WriteFile(File("a.bin"), {1, 2, 3});
  const struct {
    const char* what;
    std::string path;
    const char* format;
    std::string message;
  } cases[] = {
      {"missing", File("missing.hex"), "", File("missing.hex") + ": "},
      {"a folder", File("folder"), "", File("folder") + ": "},
      {"an unknown format", File("a.bin"), "elf", "elf: no such file format"},
  };
  for (const auto& c : cases) {
    const Result<ImageFile> read = ReadImageFile(c.path, c.format);
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.message().substr(0, c.message.size()), c.message) << c.what;
    // A file that cannot be read has the system's reason; an unknown format has none.
    EXPECT_EQ(read.failure().error_number != 0, *c.format == '\0') << c.what;
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
