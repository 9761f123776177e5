// Writing files: what the writer puts on the disk, read back by srec_cat and compared with
// srec_cat's own conversion of the same data; the format from the file's name.
#include "formats/write_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/file_formats.h"
#include "formats/read_file.h"
#include "formats_fixture.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using WriteFileTest = FormatsTest;

// Turns file bytes into a string, so that records can be searched and replaced as text and a
// mismatch prints readable lines.
std::string Chars(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The address width of a file's S-records, from its first data record (S1, S2 or S3).
int TerminationAddressBytes(const std::string& file) {
  // The result is the type digit plus one: S1 gives 2, S3 gives 4. The search wants a line break
  // before the record, which the header line in front of the data supplies.
  for (char type : {'1', '2', '3'}) {
    if (file.find(std::string("\nS") + type) != std::string::npos) return type - '1' + 2;
  }
  // Without a data record the width falls back to two bytes.
  return 2;
}

TEST_F(WriteFileTest, LoadFilesAreWhatSrecCatWritesAndReads) {
  const std::vector<Piece> low = {{0x0000, Pattern(0x30, 1)}, {0x0100, Pattern(5, 9)}};
  // The last piece ends at FFFFh (FF00h + 100h - 1), the highest address that two address bytes
  // hold, so this image still fits S1 records.
  const std::vector<Piece> gaps = {
      {0x0010, Pattern(0x21, 3)}, {0x7FF0, Pattern(0x10, 4)}, {0xFF00, Pattern(0x100, 5)}};
  // The first piece crosses the 64K line in its middle: it runs from FFF0h to 1000Fh.
  const std::vector<Piece> past_64k = {{0xFFF0, Pattern(0x20, 6)}, {0x1FF00, Pattern(0x100, 7)}};
  // Above FFFFFFh, so three address bytes are too few and S3 records are needed.
  const std::vector<Piece> high = {{0x01234567, Pattern(0x40, 8)}};
  // The highest address exactly 10000h: one byte past what two address bytes hold.
  const std::vector<Piece> to_64k = {{0xFFF0, Pattern(0x11, 10)}};
  // The S-record width is a minimum for the named formats: kS28 keeps three bytes for the low
  // image although two would do, while kS19 goes up to three once an address passes FFFFh.
  // kSRecord takes the narrowest width that fits.
  const struct {
    OutputFormat format;
    std::vector<Piece> pieces;
    const char* srec_cat;  // the option of the same file in srec_cat
  } cases[] = {
      {OutputFormat::kIntelHex, low, "-intel"},
      {OutputFormat::kIntelHex, gaps, "-intel"},
      {OutputFormat::kIntelHex, past_64k, "-intel"},
      {OutputFormat::kIntelHex, high, "-intel"},
      {OutputFormat::kSRecord, low, "-motorola"},
      {OutputFormat::kSRecord, past_64k, "-motorola -address-length=3"},
      {OutputFormat::kSRecord, high, "-motorola -address-length=4"},
      {OutputFormat::kSRecord, to_64k, "-motorola -address-length=3"},
      {OutputFormat::kS19, to_64k, "-motorola -address-length=3"},
      {OutputFormat::kIntelHex, to_64k, "-intel"},
      {OutputFormat::kS19, gaps, "-motorola -address-length=2"},
      {OutputFormat::kS19, past_64k, "-motorola -address-length=3"},
      {OutputFormat::kS28, low, "-motorola -address-length=3"},
      {OutputFormat::kS37, gaps, "-motorola -address-length=4"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string what =
        std::string(OutputFormatName(c.format)) + " #" + std::to_string(n) + " " + c.srec_cat;
    const std::string ours = File("ours" + std::to_string(n) + ".txt");
    const std::string theirs = File("theirs" + std::to_string(n) + ".txt");
    // Counted up only after the label and both names are made, so all three carry the same number
    // and no case overwrites another's files.
    ++n;
    ASSERT_TRUE(WriteImageFile(ours, ImageOf(c.pieces), c.format).ok()) << what;
    ASSERT_TRUE(SrecCat(SrecCatInputs(c.pieces, "in") + " -o '" + theirs + "' " + c.srec_cat))
        << what;
    // One option serves all the S-record formats, since each record's type tells its own address
    // width.
    const std::string in_format = c.format == OutputFormat::kIntelHex ? " -intel" : " -motorola";
    // srec_cat reads our file as holding exactly the pieces, and the two files are alike.
    EXPECT_TRUE(SrecCmp("'" + ours + "'" + in_format + " '" + theirs + "'" + in_format)) << what;
    // Byte for byte what srec_cat writes, with kavor's header record in place of srec_cat's
    // and a termination record after S-records.
    std::string expected = Chars(testing::ReadFile(theirs));
    if (c.format != OutputFormat::kIntelHex) {
      // The replacement below cuts everything up to the first line break, so that line must be a
      // header; otherwise a data record would be lost.
      ASSERT_EQ(expected.rfind("S0", 0), 0u) << what;
      expected.replace(0, expected.find('\n') + 1, "S00800006B61766F72D4\n");
      const int address_bytes = TerminationAddressBytes(expected);
      // The termination type pairs with the data type: S9 with S1, S8 with S2, S7 with S3. The
      // count covers address and checksum, and the checksum is the complement of the sum: 03 + 00
      // + 00 gives FC.
      expected += address_bytes == 2   ? "S9030000FC\n"
                  : address_bytes == 3 ? "S804000000FB\n"
                                       : "S70500000000FA\n";
    }
    EXPECT_EQ(Chars(testing::ReadFile(ours)), expected) << what;
    // And our reader reads it back.
    const Result<ImageFile> back = ReadImageFile(ours);
    // The reader gets only a path ending in .txt, so the name does not tell it the format. A
    // failure must stop here, before the result is dereferenced.
    ASSERT_TRUE(back.ok()) << what << ": " << back.message();
    EXPECT_EQ(back->image, ImageOf(c.pieces)) << what;
  }
}

TEST_F(WriteFileTest, RawFilesHoldTheBytesFromTheLowestAddressGapsFFh) {
  // In the gap case addresses 11h and 12h are unset and become FFh, five bytes in all. The start
  // address itself is not kept: data at 100h begins at offset 0.
  const struct {
    const char* what;
    std::vector<Piece> pieces;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"nothing", {}, {}},
      {"from 0", {{0, {1, 2, 3}}}, {1, 2, 3}},
      {"from the lowest address", {{0x100, {1, 2}}}, {1, 2}},
      {"a gap", {{0x10, {1}}, {0x13, {4, 5}}}, {1, 0xFF, 0xFF, 4, 5}},
  };
  for (const auto& c : cases) {
    // Each case writes the same path, so the two-byte file after the three-byte one also shows
    // that old contents are cut off.
    ASSERT_TRUE(WriteImageFile(File("out.bin"), ImageOf(c.pieces), OutputFormat::kRaw).ok());
    EXPECT_EQ(testing::ReadFile(File("out.bin")), c.bytes) << c.what;
  }
}

TEST_F(WriteFileTest, AFileThatCannotBeWrittenIsAFailureNamingIt) {
  const std::string path = File("no-such-folder/out.hex");
  const Status written = WriteImageFile(path, ImageOf({{0, {1}}}), OutputFormat::kIntelHex);
  ASSERT_FALSE(written.ok());
  // Only the path and the ": " after it (the + 2) are pinned, not the wording of the reason.
  EXPECT_EQ(written.message().substr(0, path.size() + 2), path + ": ");
  // The writer must not create a missing folder on its way to failing.
  EXPECT_FALSE(std::filesystem::exists(File("no-such-folder")));
}

TEST(FileFormatsTest, TheFileNameAsksForTheFormat) {
  // Only the last extension of the last path component counts, in either case. A name that is
  // nothing but ".hex" has no extension, and whatever is not recognised becomes raw.
  const struct {
    const char* path;
    OutputFormat format;
  } cases[] = {
      {"rom.hex", OutputFormat::kIntelHex}, {"ROM.HEX", OutputFormat::kIntelHex},
      {"rom.ihx", OutputFormat::kIntelHex}, {"rom.s19", OutputFormat::kS19},
      {"rom.s28", OutputFormat::kS28},      {"rom.S37", OutputFormat::kS37},
      {"rom.srec", OutputFormat::kSRecord}, {"rom.mot", OutputFormat::kSRecord},
      {"rom.bin", OutputFormat::kRaw},      {"rom", OutputFormat::kRaw},
      {"rom.hex.bin", OutputFormat::kRaw},  {"dir.hex/rom", OutputFormat::kRaw},
      {".hex", OutputFormat::kRaw},         {"out/rom.s19", OutputFormat::kS19},
  };
  for (const auto& c : cases) EXPECT_EQ(OutputFormatForPath(c.path), c.format) << c.path;
}

TEST(FileFormatsTest, FormatNamesAndTheirAliases) {
  // Aliases lead to one input name, and all the S-record widths share "srec" because width matters
  // only in writing. Tektronix and os65v can be read but not written; an unknown or empty name
  // gives nullopt both ways.
  const struct {
    const char* name;
    std::optional<OutputFormat> output;
    std::optional<std::string_view> input;
  } cases[] = {
      {"raw", OutputFormat::kRaw, "raw"},           {"binary", OutputFormat::kRaw, "raw"},
      {"ihex", OutputFormat::kIntelHex, "ihex"},    {"Intel", OutputFormat::kIntelHex, "ihex"},
      {"hex", OutputFormat::kIntelHex, "ihex"},     {"srec", OutputFormat::kSRecord, "srec"},
      {"motorola", OutputFormat::kSRecord, "srec"}, {"s19", OutputFormat::kS19, "srec"},
      {"s28", OutputFormat::kS28, "srec"},          {"s37", OutputFormat::kS37, "srec"},
      {"tektronix", std::nullopt, "tektronix"},     {"os65v", std::nullopt, "ohio-scientific"},
      {"elf", std::nullopt, std::nullopt},          {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutputFormatNamed(c.name), c.output) << c.name;
    EXPECT_EQ(InputFormatNamed(c.name), c.input) << c.name;
  }
  const std::vector<std::string_view> names = InputFormatNames();
  // Guards the indexing below, and makes the first, second and last names three different entries.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "ihex");
  EXPECT_EQ(names[1], "srec");
  EXPECT_EQ(names.back(), "raw");
  // Every listed name must map to itself, so the list holds the reader's own names and no aliases
  // such as "hex".
  for (std::string_view name : names) EXPECT_EQ(InputFormatNamed(name), name);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
