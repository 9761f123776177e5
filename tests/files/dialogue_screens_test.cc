// The two dialogues' screens, every path in one table: the text of each of their rows, the
// banner's check sum, the bells, and the colours (yellow on blue, as the menu leaves them).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/load_file.h"
#include "files/save_file.h"
#include "files_fixture.h"
#include "support/screen_checks.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

using DialogueScreensTest = FilesTest;

// Plays each dialogue from its first key to its last on a fresh machine, then compares the screen
// with the table.
TEST_F(DialogueScreensTest, EveryPathShowsItsRowsInTheMenusColours) {
  const std::vector<uint8_t> firmware = Bytes(0x10, 1);
  testing::WriteFile(File("fw.bin"), firmware);
  std::filesystem::create_directory(File("sub"));
  // The banner shows the plain sum of the file's bytes, so it is worked out here from the same
  // bytes that the loads read.
  int32_t sum = 0;
  for (uint8_t b : firmware) sum += b;

  // The prompts are compared to the letter, spaces and spelling included. The defaults in the
  // prompts differ in form from what the row shows after an empty answer: 0 for a start, 1FFFF for
  // the end.
  const std::string kLoadStart = "         Buffer starting address 0..1FFFF <default=0> =";
  const std::string kSaveStart = "         Buffer starting address 0..1FFFF <default=00000> =";
  const std::string kSaveEnd = "         Buffer  ending  address 0..1FFFF <default=1ffff> =";
  // Sizes on the screen are hex: 100h to 17F is 80h bytes, and the whole buffer 20000h. From
  // 1FFFFh only one byte fits, so the load of 10h bytes is too long. A missing file is refused
  // before the address is asked, a directory or a missing folder only after. The loads of fw.bin
  // stand before the save that names the same file, so they find the bytes written above.
  const struct {
    const char* what;
    void (*dialogue)(Context&);
    // A return ends each answer, and an empty answer takes the default. The last space is the key
    // that "press any key" waits for.
    std::string keys;
    bool short_write;
    std::vector<std::string> rows;  // rows 20 to 25
    std::string banner_sum;         // at (74, 3): yellow when the load wrote it
    int bells;
  } cases[] = {
      {"load at 8000h",
       LoadFile,
       "fw.bin\r8000\r ",
       false,
       {"Rusult:  Input disk filename=fw.bin", kLoadStart + "8000",
        "         file size = 10    bytes....", "", "Read disk completed.   ", "press any key.. "},
       FormatHex(sum),
       0},
      {"load at the default start",
       LoadFile,
       "fw.bin\r\r ",
       false,
       {"Rusult:  Input disk filename=fw.bin", kLoadStart + "0",
        "         file size = 10    bytes....", "", "Read disk completed.   ", "press any key.. "},
       FormatHex(sum),
       0},
      {"load of a missing file",
       LoadFile,
       "none\r ",
       false,
       {"Rusult:  Input disk filename=none", "", "        ** file not found **", "", "",
        "press any key.. "},
       "1234 ",
       1},
      {"load too long",
       LoadFile,
       "fw.bin\r1FFFF\r ",
       false,
       {"Rusult:  Input disk filename=fw.bin", kLoadStart + "1FFFF",
        "         file size = 10    bytes....", "        ** file size too long **", "",
        "press any key.. "},
       "1234 ",
       1},
      {"load of a directory",
       LoadFile,
       "sub\r\r ",
       false,
       {"Rusult:  Input disk filename=sub", kLoadStart + "0",
        "        ** cannot open: Is a directory **", "", "", "press any key.. "},
       "1234 ",
       1},
      {"save of a new file",
       SaveFile,
       "new.bin\r100\r17F\r ",
       false,
       {"Rusult:  Output disk filename=new.bin", kSaveStart + "100", kSaveEnd + "17F",
        "         write file size = 80    bytes....", "write disk completed.   ",
        "press any key.. "},
       "1234 ",
       0},
      {"save of the whole buffer over a file",
       SaveFile,
       "fw.bin\r\r\r ",
       false,
       {"Rusult:  Output disk filename=fw.bin", kSaveStart + "0", kSaveEnd + "1FFFF",
        "         write file size = 20000 bytes....", "write disk completed.   ",
        "press any key.. "},
       "1234 ",
       0},
      {"save into a missing folder",
       SaveFile,
       "no/x\r\r\r ",
       false,
       {"Rusult:  Output disk filename=no/x", kSaveStart + "0", kSaveEnd + "1FFFF",
        "        ** cannot create: No such file or directory **", "", "press any key.. "},
       "1234 ",
       1},
      {"save on a full disk",
       SaveFile,
       "full\r\r\r ",
       true,
       {"Rusult:  Output disk filename=full", kSaveStart + "0", kSaveEnd + "1FFFF",
        "         write file size = 20000 bytes....",
        "        ** cannot write: No space left on device **", "press any key.. "},
       "1234 ",
       1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A new machine for each path brings the banner's 1234 back and starts the bells at 0.
    DialogueMachine d;
    // Set before the dialogue runs, so that its write is the one cut short.
    if (k.short_write) d.disk.ShortWriteNext(0x1000);
    d.Run(k.dialogue, k.keys);
    for (int row = 20; row <= 25; ++row) {
      const std::string& text = k.rows[static_cast<size_t>(row - 20)];
      // The whole row is compared, so anything left over to the right of the text fails; the next
      // check adds the colours.
      EXPECT_EQ(d.Row(row), Padded(text)) << "row " << row;
      EXPECT_TRUE(testing::ShowsAt(d.screen(), 1, row, text, kYellow, kBlue)) << "row " << row;
    }
    // The row above the dialogue must stay empty.
    EXPECT_EQ(d.Row(19), Padded(""));
    // 1234 is the sum that was there before; it stays light red unless a load completes and writes
    // its own in yellow.
    const int sum_colour = k.banner_sum == "1234 " ? kLightRed : kYellow;
    EXPECT_TRUE(testing::ShowsAt(d.screen(), 74, 3, k.banner_sum, sum_colour, kBlue));
    EXPECT_EQ(d.Bells(), k.bells);
  }
}

// The name's line takes the 20 characters that are used and no more: each further one rings
// the bell and is not shown, so that the name on the screen is the file opened.
TEST_F(DialogueScreensTest, TheNameLineTakes20CharactersAndRingsAtEachFurtherOne) {
  const std::string twenty = "abcdefghijklmnopqrst";
  // After the 20 characters, \b makes room for one: X takes it and Y rings, so one bell. The last
  // case is a key of two bytes, a zero and a code; its length is given because a plain literal
  // would end at the zero. It neither rings nor changes the name.
  const struct {
    const char* what;
    std::string typed;
    std::string name;
    int bells;
  } cases[] = {
      {"20 characters", twenty, twenty, 0},
      {"21 characters", twenty + "u", twenty, 1},
      {"25 characters", twenty + "uvwxy", twenty, 5},
      {"one taken back, two more", twenty + "\bXY", twenty.substr(0, 19) + "X", 1},
      {"a key without a character when full", twenty + std::string("\0\x47", 2), twenty, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    testing::WriteFile(File(k.name), {1});  // found: the load asks its address, no bell
    using Dialogue = void (*)(Context&);
    // Both dialogues must treat the name alike, so each case runs through the load and the save,
    // with only the prompt differing.
    for (const auto& [dialogue, prompt] :
         {std::pair<Dialogue, std::string>{LoadFile, "Rusult:  Input disk filename="},
          std::pair<Dialogue, std::string>{SaveFile, "Rusult:  Output disk filename="}}) {
      DialogueMachine d;
      // The keys stop after the name, so the dialogue runs out of them at its next question and
      // ScriptEnd leaves the screen as it was then.
      d.console.Type(k.typed + "\r");
      EXPECT_THROW(dialogue(d.context), ScriptEnd);
      EXPECT_EQ(d.Row(20), Padded(prompt + k.name));
      // The name kept in the state must match the one on the screen, without the characters that
      // rang.
      EXPECT_EQ(d.state().FileName, k.name);
      EXPECT_EQ(d.Bells(), k.bells);
    }
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
