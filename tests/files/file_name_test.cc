// Typed names reach the system in the character set the keys came in: a name with letters
// beyond ASCII loads and saves under its own name, and a name that set cannot hold fails as
// a name of no file does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/file_exists.h"
#include "files/file_name.h"
#include "files/load_file.h"
#include "files/save_file.h"
#include "files_fixture.h"
#include "terminal/key_decoder.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

constexpr char kUmlautName[] = "\x84.bin";      // CP437, as typed and shown
constexpr char kUmlautUtf8[] = "\xC3\xA4.bin";  // the name in UTF-8
constexpr char kUmlautLatin1[] = "\xE4.bin";    // and in Latin-1
constexpr char kLineName[] = "\xC4\xC4.bin";    // box lines, which Latin-1 lacks

class FileNameTest : public FilesTest {};

TEST_F(FileNameTest, ANameBeyondAsciiLoadsAndSavesUnderItsNameInTheKeysCharacterSet) {
  const struct {
    bool utf8;
    std::string on_disk;
  } cases[] = {{true, kUmlautUtf8}, {false, kUmlautLatin1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.utf8 ? "UTF-8" : "Latin-1");
    const std::vector<uint8_t> bytes = Bytes(0x30, 5);
    testing::WriteFile(File(k.on_disk), bytes);
    DialogueMachine load;
    if (!k.utf8) load.console.UseCharset(InputCharset::Latin1());
    load.Run(LoadFile, std::string(kUmlautName) + "\r100\r ");
    EXPECT_EQ(load.Buffer(0x100, 0x30), bytes);
    EXPECT_EQ(load.Row(20), Padded("Rusult:  Input disk filename=" + std::string(kUmlautName)));
    EXPECT_EQ(load.At(1, 24, 23), "Read disk completed.   ");
    std::filesystem::remove(File(k.on_disk));

    DialogueMachine save;
    if (!k.utf8) save.console.UseCharset(InputCharset::Latin1());
    save.Run(SaveFile, std::string(kUmlautName) + "\r200\r2FF\r ");
    EXPECT_EQ(Names(), (std::vector<std::string>{k.on_disk}));
    EXPECT_EQ(testing::ReadFile(File(k.on_disk)), save.Buffer(0x200, 0x100));
    EXPECT_EQ(save.Row(25), Padded("press any key.. "));
    EXPECT_EQ(save.At(1, 24, 24), "write disk completed.   ");
    std::filesystem::remove(File(k.on_disk));
  }
}

TEST_F(FileNameTest, ANameIsCutTo20CharactersBeforeItIsConverted) {
  const std::string typed = std::string(19, 'a') + "\x84\x84";
  m.Run(SaveFile, typed + "\r\r10\r ");
  EXPECT_EQ(Names(), (std::vector<std::string>{std::string(19, 'a') + "\xC3\xA4"}));
  EXPECT_TRUE(FileExists(m.context, SystemFileName(m.context, typed)));
}

TEST_F(FileNameTest, ANameTheCharacterSetCannotHoldIsNoFilesName) {
  // A file of the name's bytes as they are would be found if the name went unconverted.
  testing::WriteFile(File(kLineName), {1, 2, 3});
  m.console.UseCharset(InputCharset::Latin1());
  m.Run(LoadFile, std::string(kLineName) + "\r ");
  EXPECT_EQ(Row(22), Padded("        ** file not found **"));
  EXPECT_EQ(Bells(), 1);
  EXPECT_TRUE(m.BufferUntouched());

  DialogueMachine save;
  save.console.UseCharset(InputCharset::Latin1());
  save.console.Type(std::string(kLineName) + "\r");
  EXPECT_THROW(SaveFile(save.context), ScriptEnd);
  EXPECT_EQ(save.Row(25), Padded("  *** create new file ***"));

  DialogueMachine failed;
  failed.console.UseCharset(InputCharset::Latin1());
  failed.Run(SaveFile, std::string(kLineName) + "\r\r\r ");
  EXPECT_EQ(
      failed.Row(23),
      Padded("        ** cannot create: Invalid or incomplete multibyte or wide character **"));
  EXPECT_EQ(failed.Bells(), 1);
  EXPECT_EQ(failed.Row(25), Padded("press any key.. "));
  EXPECT_EQ(Names(), (std::vector<std::string>{kLineName}));
  EXPECT_EQ(testing::ReadFile(File(kLineName)), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
