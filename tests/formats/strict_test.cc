// The input rules of a file placed on the chip: Intel HEX and S-record files read strictly,
// by their name or, without one, by their content; raw files of the range's size from its
// first address (or the offset) on; empty files, sizes that differ and overlapping records
// refused unless the rules allow them; files of any size in bounded memory; standard input.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "formats/placement.h"
#include "formats/read_file.h"
#include "formats_fixture.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

// Checks what LoadIntoRange demands of a file and what LoadRules can relax. The extension decides
// first; a file without one, like standard input, is a load file if its content reads as one and
// raw otherwise. A raw file then has to match the range in size, while a load file may leave gaps.
// Refusals are compared as whole messages, and placed files by their bytes or the number of them.
// The last two tests cover a file of huge length and a source without a name.
constexpr uint32_t k2764 = 0x2000;
// 131072 bytes, exactly the span from FFFE0000h to FFFFFFFFh, so a BIOS linked there fits from 0
// to 1FFFFh.
constexpr uint32_t k27101 = 0x20000;

using StrictInputTest = FormatsTest;

// It is 71 bytes long, a number one of the messages below repeats, so a change of this text
// changes that message too.
const std::string kHtml =
    "<html><head><title>404 Not Found</title></head>\n<body>Not Found</body>\n";

// The name decides how the same bytes are judged: the HTML is a malformed record in fw.hex and a
// raw file of the wrong size in fw. A bad check sum without an extension also ends up as raw, and
// the message then adds why it is no load file. The size wanted runs from the offset to the
// range's end, so 2048 bytes at 1000h are measured against the 4096 of 1000h-1FFFh.
TEST_F(StrictInputTest, FilesTheCommandCannotDoAreRefusedNamingTheFileAndTheLine) {
  const struct {
    const char* what;
    const char* name;
    // Bytes and not a C string, so that a row can hold a 00h. That row gives its string the length
    // 22, 20 for the record's line and 2 for the next, because it would otherwise end at the 00h.
    std::vector<uint8_t> content;
    LoadRules rules;
    std::string message;  // the whole message after "<path>: "
  } cases[] = {
      {"HTML saved as .hex",
       "fw.hex",
       Text(kHtml),
       {},
       "malformed Intel HEX file: line 1: no record: it does not begin with ':'"},
      {"HTML saved as .s19",
       "fw.s19",
       Text(kHtml),
       {},
       "malformed Motorola S-record file: line 1: no record: it does not begin with 'S'"},
      {"HTML without an extension",
       "fw",
       Text(kHtml),
       {},
       "a raw file of 71 bytes for the 8192 bytes of 0000h-1FFFh (-s: the rest stays FFh)"},
      {"random bytes",
       "random",
       Pattern(3000, 0x91),
       {},
       "a raw file of 3000 bytes for the 8192 bytes of 0000h-1FFFh (-s: the rest stays FFh)"},
      {"plain text as S-records",
       "notes.srec",
       Text("Shopping list\nmilk\n"),
       {},
       "malformed Motorola S-record file: line 1: no record: 'h' at column 2 is no hex digit"},
      {"a space after a record",
       "space.hex",
       Text(":0400000001020304F2 \n:00000001FF\n"),
       {},
       "malformed Intel HEX file: line 1: no record: ' ' at column 20 is no hex digit"},
      {"empty", "empty.bin", {}, {}, "empty"},
      {"empty, without an extension", "empty", {}, {}, "empty"},
      {"an empty Intel HEX file",
       "empty.hex",
       Text(":00000001FF\n"),
       {},
       "malformed Intel HEX file: line 1: file contains no data"},
      {"S-records without data",
       "empty.s19",
       Text("S9030000FC\n"),
       {},
       "malformed Motorola S-record file: line 2: file contains no data"},
      {"raw, half the chip",
       "half.bin",
       Pattern(0x1000, 1),
       {},
       "a raw file of 4096 bytes for the 8192 bytes of 0000h-1FFFh (-s: the rest stays FFh)"},
      {"raw, twice the chip",
       "double.bin",
       Pattern(0x4000, 1),
       {},
       "a raw file of 16384 bytes for the 8192 bytes of 0000h-1FFFh (-s: only its first bytes)"},
      {"raw, short of the range from its offset",
       "part.bin",
       Pattern(0x800, 1),
       {.offset = 0x1000},
       "a raw file of 2048 bytes for the 4096 bytes of 1000h-1FFFh (-s: the rest stays FFh)"},
      {"a HEX record that lost its ':'",
       "lost.hex",
       Text(":0400000001020304F2\n0400040005060708DE\n:00000001FF\n"),
       {},
       "malformed Intel HEX file: line 2: no record: it does not begin with ':'"},
      {"an S-record that lost its 'S'",
       "lost.s19",
       Text("S1070000010203040E\n1070004FC\n"),
       {},
       "malformed Motorola S-record file: line 2: no record: it does not begin with 'S'"},
      {"a bad check sum",
       "sum.hex",
       Text(":0400000001020304F1\n:00000001FF\n"),
       {},
       "malformed Intel HEX file: line 1: checksum mismatch (FF != 00)"},
      {"a bad check sum without an extension",
       "sum",
       Text(":0400000001020304F1\n:00000001FF\n"),
       {},
       "a raw file of 32 bytes for the 8192 bytes of 0000h-1FFFh (-s: the rest stays FFh); as a "
       "load file: malformed Intel HEX file: line 1: checksum mismatch (FF != 00)"},
      {"no end-of-file record",
       "cut.hex",
       Text(":0400000001020304F2\n"),
       {},
       "malformed Intel HEX file: line 2: no end-of-file record"},
      {"a record after the end",
       "after.hex",
       Text(":0400000001020304F2\n:00000001FF\n:0400040005060708DE\n"),
       {},
       "malformed Intel HEX file: line 3: a line after the end record (line 2)"},
      {"a byte that is no text",
       "nul.hex",
       Text(std::string(":0400000001020304F2\n\0\n", 22)),
       {},
       "malformed Intel HEX file: line 2: byte 00h is not text"},
      {"overlapping records",
       "twice.hex",
       Text(":0400000001020304F2\n:0100010009F5\n:00000001FF\n"),
       {},
       "malformed Intel HEX file: contradictory values at address 0001h"},
      {"a raw file's first byte before the range",
       "one.bin",
       {1},
       {.offset = 0x10},
       "file data at 0000h goes to EPROM address 0010h (offset 0010h), outside the range "
       "0100h-01FFh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteFile(File(c.name), c.content);
    // The one row with offset 10h needs a range that begins above it: its byte goes to 0010h,
    // before 0100h, and this is reported rather than the wrong size. An optional without a value
    // does not equal 10h, so those rows get the whole chip.
    const EpromRange range =
        c.rules.offset == 0x10 ? EpromRange{0x100, 0x1FF} : EpromRange{0, k2764 - 1};
    const PlacedLoad load = LoadIntoRange(File(c.name), c.rules, range, k2764);
    const auto* failure = std::get_if<LoadFailure>(&load);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->fault, LoadFault::kContent);
    EXPECT_EQ(failure->message, File(c.name) + ": " + c.message);
  }
}

// With size_mismatch_ok a short raw file leaves FFh behind it and a long one is cut to its first
// bytes. With kLaterWins a second record may replace a byte: 1, 2, 3, 4 and then 9 for address
// 0001h give 1, 9, 3, 4. Blank lines, CR LF and a final 1Ah need no rule.
TEST_F(StrictInputTest, WhatTheRulesAllowIsPlaced) {
  // A BIOS linked at FFFE0000h, and a file linked at 8000h, as srec_cat writes them.
  ASSERT_TRUE(
      SrecCat(SrecCatInputs({{0xFFFE0000, Pattern(0x100, 4)}, {0xFFFFFFF0, {0xEA, 0x5B}}}, "bios") +
              " -o '" + File("bios.hex") + "' -intel"));
  // Made without an extension, so that only the content can tell that it holds S-records.
  ASSERT_TRUE(SrecCat(SrecCatInputs({{0x8000, Pattern(0x40, 5)}}, "at8000") + " -o '" +
                      File("at8000") + "' -motorola"));
  const struct {
    const char* what;
    const char* name;
    std::vector<uint8_t> content;  // none: the file made above
    // The LL in the BIOS row's offset matters: with a 32-bit int, 0xFFFE0000 is unsigned, and its
    // negation would be 0x20000, a positive offset.
    LoadRules rules;
    EpromRange range;
    uint32_t chip_size;
    std::vector<Piece> expected;  // in EPROM addresses; FFh elsewhere in the range
  } cases[] = {
      {"raw, the whole chip",
       "whole.bin",
       Pattern(k2764, 1),
       {},
       {0, k2764 - 1},
       k2764,
       {{0, Pattern(k2764, 1)}}},
      {"raw, at the range's first address",
       "part.bin",
       Pattern(0x1000, 2),
       {},
       {0x1000, 0x1FFF},
       k2764,
       {{0x1000, Pattern(0x1000, 2)}}},
      {"raw, at its offset to the range's end",
       "upper.bin",
       Pattern(0x1000, 3),
       {.offset = 0x1000},
       {0, k2764 - 1},
       k2764,
       {{0x1000, Pattern(0x1000, 3)}}},
      {"raw, shorter, with -s",
       "short.bin",
       Pattern(0x10, 4),
       {.size_mismatch_ok = true},
       {0x100, 0x1FF},
       k2764,
       {{0x100, Pattern(0x10, 4)}}},
      {"raw, longer, with -s",
       "long.bin",
       Pattern(0x200, 5),
       {.size_mismatch_ok = true},
       {0x100, 0x1FF},
       k2764,
       {{0x100, Pattern(0x100, 5)}}},
      {"a BIOS at FFFE0000h onto a 27101",
       "bios.hex",
       {},
       {.offset = -0xFFFE0000LL},
       {0, k27101 - 1},
       k27101,
       {{0, Pattern(0x100, 4)}, {0x1FFF0, {0xEA, 0x5B}}}},
      {"S-records without a name, told by their content",
       "at8000",
       {},
       {.offset = -0x8000},
       {0, k2764 - 1},
       k2764,
       {{0, Pattern(0x40, 5)}}},
      {"Intel HEX without a name, gaps FFh",
       "gaps",
       Text(":0200000001FEFF\n:01100000AA45\n:00000001FF\n"),
       {},
       {0, k2764 - 1},
       k2764,
       {{0, {0x01, 0xFE}}, {0x1000, {0xAA}}}},
      {"overlapping records, the later wins",
       "twice.hex",
       Text(":0400000001020304F2\n:0100010009F5\n:00000001FF\n"),
       {.overlap = Overlap::kLaterWins},
       {0, k2764 - 1},
       k2764,
       {{0, {1, 9, 3, 4}}}},
      {"blank lines, CR LF and the DOS end mark",
       "dos.hex",
       Text("\r\n:0400000001020304F2\r\n\r\n:00000001FF\r\n\x1A"),
       {},
       {0, k2764 - 1},
       k2764,
       {{0, {1, 2, 3, 4}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Writing the empty content would wipe the file that srec_cat made for this row.
    if (!c.content.empty()) testing::WriteFile(File(c.name), c.content);
    const PlacedLoad load = LoadIntoRange(File(c.name), c.rules, c.range, c.chip_size);
    const auto* placed = std::get_if<PlacedFile>(&load);
    ASSERT_NE(placed, nullptr) << std::get<LoadFailure>(load).message;
    std::vector<uint8_t> expected(c.range.size(), 0xFF);
    size_t given = 0;
    for (const Piece& p : c.expected) {
      // A row's pieces have to lie within its range, since the copy goes straight to the address
      // less the first one: 1000h in 1000h-1FFFh is index 0.
      std::copy(p.bytes.begin(), p.bytes.end(), expected.begin() + (p.address - c.range.first));
      given += p.bytes.size();
    }
    EXPECT_EQ(placed->bytes, expected);
    // Each address that got file data counts once: the overlapping row has five data bytes in its
    // records but counts 4, and the 200h bytes cut by -s count 100h.
    EXPECT_EQ(placed->file_bytes, given);
  }
}

// 500 MB of zeros, sparse: refused from its length, with no more of it read than the range.
TEST_F(StrictInputTest, AHugeFileIsRefusedFromItsLength) {
  constexpr uint64_t kHuge = 500'000'000;
  const struct {
    const char* name;
    // A good record at the start does not help huge-text, which has no extension and is refused as
    // raw, by its size. In huge.hex the extension asks for Intel HEX, and the limit for load files
    // applies instead.
    std::string beginning;  // written over the zeros
    std::string message;
  } cases[] = {
      {"huge", "",
       "a raw file of 500000000 bytes for the 8192 bytes of 0000h-1FFFh (-s: only its "
       "first bytes)"},
      {"huge-text", ":0400000001020304F2\n",
       "a raw file of 500000000 bytes for the 8192 bytes of 0000h-1FFFh (-s: only its first "
       "bytes)"},
      {"huge.hex", ":0400000001020304F2\n",
       "500000000 bytes: larger than a load file for an EPROM can be (at most 16 MiB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteFile(File(c.name), Text(c.beginning));
    // Comes after the write, so that the files have the same length whatever they begin with; the
    // added bytes read as zeros.
    std::filesystem::resize_file(File(c.name), kHuge);
    const PlacedLoad load = LoadIntoRange(File(c.name), {}, {0, k2764 - 1}, k2764);
    const auto* failure = std::get_if<LoadFailure>(&load);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->fault, LoadFault::kContent);
    EXPECT_EQ(failure->message, File(c.name) + ": " + c.message);
    // With -s the range's bytes are the file's first.
    const PlacedLoad taken =
        LoadIntoRange(File(c.name), {.size_mismatch_ok = true}, {0, 0xF}, k2764);
    // Only this file is known to begin with 16 zeros; the others begin with text.
    if (c.beginning.empty()) {
      ASSERT_TRUE(std::holds_alternative<PlacedFile>(taken));
      EXPECT_EQ(std::get<PlacedFile>(taken).bytes, std::vector<uint8_t>(0x10, 0));
    }
  }
}

// "-" is standard input, read by its content as a file without a name is.
TEST_F(StrictInputTest, StandardInputIsReadByItsContent) {
  const struct {
    const char* what;
    std::vector<uint8_t> content;
    bool ok;
    std::string message;  // a failure's, after "standard input: "
  } cases[] = {
      {"Intel HEX", Text(":0400000001020304F2\n:00000001FF\n"), true, ""},
      {"raw, the range's size", Pattern(0x100, 6), true, ""},
      {"raw, shorter", Pattern(0x10, 6), false,
       "a raw file of 16 bytes for the 256 bytes of 0000h-00FFh (-s: the rest stays FFh)"},
      {"raw, longer", Pattern(0x1000, 6), false,
       "a raw file of more than 256 bytes for the 256 bytes of 0000h-00FFh (-s: only its first "
       "bytes)"},
      {"empty", {}, false, "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteFile(File("stdin"), c.content);
    // Makes the file just written the program's stdin, so the write has to come first. It is
    // opened anew for each case, since the load before has read from it, and it stays redirected
    // after the test.
    ASSERT_NE(std::freopen(File("stdin").c_str(), "rb", stdin), nullptr);
    const PlacedLoad load = LoadIntoRange("-", {}, {0, 0xFF}, k2764);
    if (c.ok) {
      ASSERT_TRUE(std::holds_alternative<PlacedFile>(load)) << std::get<LoadFailure>(load).message;
      // The content's size tells the two good rows apart: 100h bytes are the raw one, and the
      // Intel HEX one has 4 data bytes in its 32 characters. Another good row would need its own
      // number.
      EXPECT_EQ(std::get<PlacedFile>(load).file_bytes, c.content.size() == 0x100 ? 0x100u : 4u);
    } else {
      ASSERT_TRUE(std::holds_alternative<LoadFailure>(load));
      EXPECT_EQ(std::get<LoadFailure>(load).message, "standard input: " + c.message);
    }
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
