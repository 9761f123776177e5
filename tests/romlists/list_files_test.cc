// Each list format read into the index: the names, descriptions, sizes, CRC-32s, SHA-1s and
// bad dumps of what a list gives, what it leaves out (never dumped, no CRC-32, malformed),
// the format told by the content and not the name, and files refused whole.
#include "romlists/list_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "romlists_fixture.h"

namespace kavor::romlists {
namespace {
namespace KAVOR_UNITY_ID {

constexpr const char* kSoftwareList = R"xml(<?xml version="1.0"?>
<!DOCTYPE softwarelist SYSTEM "softwarelist.dtd">
<!-- a comment before the list, and a ROM in a comment:
  <rom name="commented.bin" size="1" crc="00000001"/>
-->
<softwarelist name="testcart" description="Test &amp; &#233;cartridges">
  <software name="game1">
    <description>Game One</description>
    <year>1982</year>
    <part name="cart" interface="test_cart">
      <dataarea name="rom" size="16384">
        <rom name="game1.bin" size="8192" crc="1234ABCD" sha1="70A5F2A6A21B970A60D531CA23EF20336A0058FF" offset="0"/>
        <rom size="8192" offset="0x2000" loadflag="reload"/>
        <rom name="game1b.bin" size="0x1000" crc="0badc0de" sha1="cf0efc58ffc8ae2ac49d96177cc8b3e299e95160" offset="0x4000" status="baddump"/>
      </dataarea>
      <diskarea name="cdrom">
        <disk name="game1" sha1="0123456789012345678901234567890123456789"/>
      </diskarea>
    </part>
  </software>
  <software name="game2" cloneof="game1">
    <description><![CDATA[Game <Two>]]></description>
    <part name="cart" interface="test_cart">
      <dataarea name="rom" size="4096">
        <rom name="lost.bin" size="2048" status="nodump"/>
        <rom name="hi.bin" size="256" crc="" sha1="" status="nodump"/>
        <rom name="g2.bin" size="  2048" crc="deadbeef"/>
        <rom name="even.bin" size="512" crc="33333333" loadflag="load16_byte"/>
        <rom name="more.bin" size="512" offset="0x400" loadflag="continue"/>
        <rom size="16" loadflag="fill" value="0xff"/>
        <rom name="skip.bin" size="16" loadflag="ignore"/>
        <rom name="track01.iso" size="100" md5="592ab51e11cf99bb418697510489485e"/>
        <rom name="badcrc.bin" size="256" crc="12345"/>
        <rom name="nosize.bin" crc="11111111"/>
        <rom name="badsize.bin" size="13 994 400" crc="11111112"/>
        <rom name="badsha.bin" size="1" crc="22222222" sha1="xyz"/>
      </dataarea>
    </part>
  </software>
  <software name="disksonly">
    <description>Disks only</description>
    <part name="cdrom" interface="cdrom"><diskarea name="cdrom"><disk name="d" sha1="0123456789012345678901234567890123456789"/></diskarea></part>
  </software>
  <software name="empty"/>
</softwarelist>
)xml";

// The list's name and description come from the header's child elements, not from attributes as in
// a software list. Of m1's entries, a.bin is indexed as bad, b.bin counts as a nodump and c.bin as
// malformed for its CRC. The status "verified" leaves no mark on the expected line. The raw string
// needs its own delimiter, because the text holds )" in "Tetris (World)" and a plain one would end
// there.
constexpr const char* kLogiqx = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" "http://www.logiqx.com/Dats/datafile.dtd">
<datafile>
  <header>
    <name>Nintendo - Game Boy</name>
    <description>Nintendo - Game Boy (20240101)</description>
    <version>20240101</version>
    <clrmamepro forcenodump="required"/>
  </header>
  <game name="Tetris (World)">
    <description>Tetris (World) (Rev 1)</description>
    <rom name="Tetris (World).gb" size="32768" crc="46DF91AD" md5="084f1e457749cdec86183189bd88ce69" sha1="74591cc9501af93873f9a5d3eb12da12c0723bbc" status="verified"/>
  </game>
  <machine name="m1" cloneof="x">
    <description>M &lt;1&gt;</description>
    <rom name="a.bin" size="16" crc="aaaaaaaa" status="baddump"/>
    <rom name="b.bin" size="16" status="nodump"/>
    <rom name="c.bin" size="16" crc="not hex!"/>
    <disk name="chd" sha1="0123456789012345678901234567890123456789"/>
  </machine>
</datafile>
)xml";

// The root gives neither a name nor a description, so the list takes its name from the file,
// mame0251.xml becoming mame0251, and its description stays empty. The device_ref adds to no
// count, and the region and offset of the ROM are not in what is expected.
constexpr const char* kMameMachines = R"xml(<?xml version="1.0"?>
<mame build="0.251" debug="no" mameconfig="10">
  <machine name="pacman" sourcefile="pacman/pacman.cpp">
    <description>Pac-Man (Midway)</description>
    <year>1980</year>
    <rom name="pacman.6e" size="4096" crc="c1e6ab10" sha1="e87e059c5be45753f7e9f33dff851f16d6751181" region="maincpu" offset="0"/>
    <device_ref name="z80"/>
  </machine>
</mame>
)xml";

// Quoted and bare values are mixed on purpose, and so are escaped quotes and backslashes, a
// hexadecimal size (0x800 is 2048) and blocks on one line. Game, machine and resource each give a
// set, while the emulator block's name must not replace the header's. Here nocrc.bin is the one
// ROM not indexed, nodump.bin the one nodump, and nosize.bin and badsize.bin are the two
// malformed; disk and sample are not counted.
constexpr const char* kClrmamepro = R"dat(clrmamepro (
	name "Atari - 2600"
	description "Atari - 2600 (TOSEC)"
	version 20240101
	comment "a comment"
)

emulator (
	name "passed over"
)

game (
	name "Combat (USA)"
	description "Combat \"Tank\" \\ (USA)"
	serial "CX2601"
	rom ( name "Combat (USA).a26" size 2048 crc 4A2F3B8E md5 0ef64cdbecccb7049752a3de0b7ade14 sha1 d4a9e2a6ca6b2d3ba9f2a5c0e0ee0c6cd2a5b5d5 )
)

machine (
	name bare_name
	description "A machine"
	rom ( name bare.bin size 0x800 crc 0badc0de flags baddump )
	rom ( name nodump.bin size 1024 flags nodump )
	rom ( name nosize.bin crc 11111111 )
	rom ( name nocrc.bin size 16 )
	rom ( name badsize.bin size twelve crc 11111112 )
	disk ( name disk sha1 0123456789012345678901234567890123456789 )
	sample ( name x )
)

resource ( name "neogeo" description "Neo Geo BIOS" rom ( name "sp-s2.sp1" size 131072 crc 9036d879 sha1 4f5ed7105b7128794654ce82b51723e16e389543 ) )
)dat";

// One list text with what the index must hold after reading it. The file name matters beyond the
// path: it stands in front of the list's line and names a list that has no name of its own.
struct FormatCase {
  const char* what;
  const char* file;
  const char* text;
  // Expected lines have the form "file: name (description)", with empty parentheses where the list
  // gives no description.
  std::vector<std::string> lists;
  // Expected lines have the form "list/set (description): rom size crc", then the SHA-1 if there
  // is one and "bad" for a bad dump. They stand by rising size and, for equal sizes, by CRC-32:
  // bare.bin comes before Combat, both being 2048 bytes, as 0badc0de is less than 4a2f3b8e.
  std::vector<std::string> roms;
  // Filled by position, in the order roms, sets, nodumps, not_indexed, malformed, so a change in
  // the order of ListCounts' fields would shift the numbers of the cases below.
  ListCounts counts;
};

class ListFilesTest : public ListFolderTest {};

TEST_F(ListFilesTest, EachFormatIsReadWithWhatItGivesAndWithout) {
  // The software list's description is split into two literals because a hex escape takes in every
  // hex digit that follows: "\xA9" directly before "cartridges" would swallow the c. The two bytes
  // C3 A9 are the UTF-8 form of &#233;. CRCs and SHA-1s are expected in lower case even where the
  // list writes them in capitals.
  const FormatCase cases[] = {
      {"a MAME software list",
       "testcart.xml",
       kSoftwareList,
       {"testcart.xml: testcart (Test & \xC3\xA9"
        "cartridges)"},
       {"testcart/game2 (Game <Two>): even.bin 512 33333333",
        "testcart/game2 (Game <Two>): g2.bin 2048 deadbeef",
        "testcart/game1 (Game One): game1b.bin 4096 0badc0de "
        "cf0efc58ffc8ae2ac49d96177cc8b3e299e95160 bad",
        "testcart/game1 (Game One): game1.bin 8192 1234abcd "
        "70a5f2a6a21b970a60d531ca23ef20336a0058ff"},
       // roms, sets, nodumps; reload, continue, fill, ignore, MD5 only; bad CRC, no size,
       // bad size, bad SHA-1.
       {4, 2, 2, 5, 4}},
      {"a Logiqx XML DAT",
       "gb.dat",
       kLogiqx,
       {"gb.dat: Nintendo - Game Boy (Nintendo - Game Boy (20240101))"},
       {"Nintendo - Game Boy/m1 (M <1>): a.bin 16 aaaaaaaa bad",
        "Nintendo - Game Boy/Tetris (World) (Tetris (World) (Rev 1)): Tetris (World).gb 32768 "
        "46df91ad 74591cc9501af93873f9a5d3eb12da12c0723bbc"},
       {2, 2, 1, 0, 1}},
      {"MAME's machine list, named by its file",
       "mame0251.xml",
       kMameMachines,
       {"mame0251.xml: mame0251 ()"},
       {"mame0251/pacman (Pac-Man (Midway)): pacman.6e 4096 c1e6ab10 "
        "e87e059c5be45753f7e9f33dff851f16d6751181"},
       {1, 1, 0, 0, 0}},
      {"a clrmamepro DAT",
       "a2600.dat",
       kClrmamepro,
       {"a2600.dat: Atari - 2600 (Atari - 2600 (TOSEC))"},
       {"Atari - 2600/bare_name (A machine): bare.bin 2048 0badc0de bad",
        "Atari - 2600/Combat (USA) (Combat \"Tank\" \\ (USA)): Combat (USA).a26 2048 4a2f3b8e "
        "d4a9e2a6ca6b2d3ba9f2a5c0e0ee0c6cd2a5b5d5",
        "Atari - 2600/neogeo (Neo Geo BIOS): sp-s2.sp1 131072 9036d879 "
        "4f5ed7105b7128794654ce82b51723e16e389543"},
       {3, 3, 1, 1, 2}},
      {"a clrmamepro DAT without a header, its sets on one line each",
       "tiny.dat",
       "game ( name a rom ( name a.bin size 1 crc 00000001 ) )\n"
       "game ( name b description \"\" rom ( name b.bin size 1 crc 00000002 ) )\n",
       {"tiny.dat: tiny ()"},
       {"tiny/a (): a.bin 1 00000001", "tiny/b (): b.bin 1 00000002"},
       {2, 2, 0, 0, 0}},
  };
  // A new index and new counts for each case keep the formats apart, so the numbers are those of
  // one list.
  for (const FormatCase& c : cases) {
    RomIndex index;
    ListCounts counts;
    const Status read = ReadRomList(Write(c.file, c.text), index, counts);
    // An assertion that ends the test, since the lines compared below mean nothing for a list that
    // was not read.
    ASSERT_TRUE(read) << c.what << ": " << read.message();
    // The lines and lookups are taken after Finish, once everything has been added.
    index.Finish();
    EXPECT_EQ(ListLines(index), c.lists) << c.what;
    EXPECT_EQ(RomLines(index), c.roms) << c.what;
    EXPECT_EQ(counts.roms, c.counts.roms) << c.what;
    EXPECT_EQ(counts.sets, c.counts.sets) << c.what;
    EXPECT_EQ(counts.nodumps, c.counts.nodumps) << c.what;
    EXPECT_EQ(counts.not_indexed, c.counts.not_indexed) << c.what;
    EXPECT_EQ(counts.malformed, c.counts.malformed) << c.what;
    // The count told to the caller must agree with what is stored. This holds because the index
    // has one list in it; sets without an indexed ROM are in neither.
    EXPECT_EQ(index.sets().size(), c.counts.sets) << c.what;
  }
}

// The index is searched by size and CRC-32 once the lists are in: a ROM of several lists is
// found in each.
TEST_F(ListFilesTest, ListsAddUpInOneIndex) {
  // Both lists go in before the one call of Finish. g2.bin and copy.bin share the size 2048 and
  // the CRC deadbeef, though one list writes the CRC in capitals and their names differ.
  RomIndex index;
  ASSERT_TRUE(ReadRomList(Write("testcart.xml", kSoftwareList), index));
  ASSERT_TRUE(ReadRomList(
      Write("again.dat", "game ( name again rom ( name copy.bin size 2048 crc DEADBEEF ) )"),
      index));
  index.Finish();
  ASSERT_EQ(index.lists().size(), 2u);
  // The lookup needs both values to match and gives back every ROM that has them, here one from
  // each list, in the order the lists were read.
  const auto found = index.Find(2048, 0xDEADBEEF);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(RomLine(index, found[0]), "testcart/game2 (Game <Two>): g2.bin 2048 deadbeef");
  EXPECT_EQ(RomLine(index, found[1]), "again/again (): copy.bin 2048 deadbeef");
  // Near misses, one off in the CRC and then one off in the size, must find nothing: neither value
  // is enough alone.
  EXPECT_EQ(index.Find(2048, 0xDEADBEEE).size(), 0u);
  EXPECT_EQ(index.Find(2049, 0xDEADBEEF).size(), 0u);
}

// The format is the content's: a file's name says nothing of it.
TEST_F(ListFilesTest, TheFormatIsToldByTheContent) {
  // The names mislead on purpose, such as a clrmamepro DAT called .xml. Each case names one ROM of
  // its text, which is found only if the right reader was chosen. The text is a std::string so
  // that a byte order mark or blanks can be put in front.
  const struct {
    const char* file;
    std::string text;
    const char* rom;
  } cases[] = {
      {"logiqx.txt", kLogiqx, "Tetris (World).gb"},
      {"dat-named.xml", kClrmamepro, "sp-s2.sp1"},
      {"no-extension", kSoftwareList, "game1.bin"},
      {"bom.dat", std::string("\xEF\xBB\xBF") + kClrmamepro, "sp-s2.sp1"},
      // Blanks before the root (an XML declaration must come first: there is none here).
      {"blank-first.xml",
       "\n\n  \t" + std::string(kMameMachines).substr(std::string(kMameMachines).find("<mame")),
       "pacman.6e"},
  };
  for (const auto& c : cases) {
    RomIndex index;
    const Status read = ReadRomList(Write(c.file, c.text), index);
    ASSERT_TRUE(read) << c.file << ": " << read.message();
    index.Finish();
    // Copied into strings so that std::find compares the characters with c.rom and not pointers.
    std::vector<std::string> names;
    for (const ListedRom& rom : index.roms()) names.emplace_back(index.text(rom.name));
    EXPECT_NE(std::find(names.begin(), names.end(), c.rom), names.end()) << c.file;
  }
}

// A file that is no list, cannot be read or breaks off is refused with its name in the
// message, and what it had added before the failure is taken out of the index again.
TEST_F(ListFilesTest, AFileRefusedLeavesTheIndexAsItWas) {
  // Cut before its last set and its end: the sets before were read when the end was missed.
  const std::string text = kSoftwareList;
  // The cut falls after "disksonly", so game1 and game2 with their four ROMs have been read by the
  // time the missing end shows. This is the case that proves something is really taken back.
  const std::string cut_list = text.substr(0, text.find("  <software name=\"empty\""));
  const struct {
    const char* what;
    std::string text;  // written to the file, unless it is to be a folder or missing
    const char* reason;
  } cases[] = {
      {"empty", "", "an empty file"},
      {"blanks", "  \n\t\n", "not a ROM list"},
      {"text", "hello world\n", "not a ROM list"},
      {"a word then no block", "game name x\n", "not a ROM list"},
      {"zip", "PK\x03\x04\x14\x00", "a zip archive"},
      {"gzip", "\x1F\x8B\x08\x00", "a gzip file"},
      {"html", "<html><body><p>lists</p></body></html>", "root is <html>"},
      {"a software list cut off", cut_list, "not well-formed XML: line "},
      {"an XML list with two roots",
       "<datafile><game name='a'><rom name='a' size='1' crc='00000001'/></game></datafile>"
       "<datafile/>",
       "not well-formed XML: line 1"},
      {"an unclosed DAT block",
       "clrmamepro ( name x )\ngame ( name \"x\"\n rom ( name a size 1 crc 12345678 )\n",
       "line 2: the block 'game' begun here has no ')'"},
      {"an unclosed quote",
       "game ( name a rom ( name a.bin size 1 crc 00000001 ) )\ngame ( name \"x )\n",
       "line 2: a quoted text that never ends"},
      {"a stray word at the top", "clrmamepro ( name x )\ngarbage\n",
       "line 3: '(' expected after 'garbage'"},
      {"a stray parenthesis at the top", "game ( name a )\n)\n",
       "line 2: a block's name expected, not ')'"},
      {"a folder", "", "Is a directory"},
      {"missing", "", "No such file"},
  };
  for (const auto& c : cases) {
    RomIndex index;
    // A good list goes in first, so that "as it was" means a filled index: taking out too much
    // would show as well as taking out too little.
    ASSERT_TRUE(ReadRomList(Write("first.xml", kMameMachines), index));
    const std::vector<std::string> lists = ListLines(index);
    // A copy, to be compared with the pool after the failure. It shows that the refused list's
    // texts go too, not just its sets and ROMs.
    const std::string pool = index.pool();
    const size_t sets = index.sets().size();
    const size_t roms = index.roms().size();

    std::string path = Path("refused");
    // The cases share one path, so the file or folder of the case before must go first; otherwise
    // "missing" would find the folder made just before it. Nothing being there is no error.
    std::filesystem::remove_all(path);
    // The two cases without a file are told by their label, so renaming them in the table changes
    // what is tested.
    if (std::string_view(c.what) == "a folder") {
      std::filesystem::create_directories(path);
    } else if (std::string_view(c.what) != "missing") {
      Write("refused", c.text);
    }
    ListCounts counts;
    const Status read = ReadRomList(path, index, counts);
    ASSERT_FALSE(read) << c.what;
    // A search with rfind from position 0 can match only at the start, so this asks that the
    // message begin with the path and a colon.
    EXPECT_EQ(read.message().rfind(path + ": ", 0), 0u) << c.what << ": " << read.message();
    EXPECT_NE(read.message().find(c.reason), std::string::npos) << c.what << ": " << read.message();
    EXPECT_EQ(ListLines(index), lists) << c.what;
    EXPECT_EQ(index.pool(), pool) << c.what;
    EXPECT_EQ(index.sets().size(), sets) << c.what;
    EXPECT_EQ(index.roms().size(), roms) << c.what;
    // The counts start at zero and must still be zero, even for the cut software list, whose ROMs
    // were read before the failure.
    EXPECT_EQ(counts.roms, 0u) << c.what;
    // The index goes on: texts added after the failure are found as before.
    index.Finish();
    EXPECT_EQ(RomLines(index),
              std::vector<std::string>{"first/pacman (Pac-Man (Midway)): pacman.6e 4096 c1e6ab10 "
                                       "e87e059c5be45753f7e9f33dff851f16d6751181"})
        << c.what;
  }
}

// After a list was taken out, the texts the index gives the next one are its own: none of
// the taken-out list's ids is found again for another text.
TEST_F(ListFilesTest, TextsAfterAFailureAreTheirOwn) {
  RomIndex index;
  const std::string text = kSoftwareList;
  // Without its closing tag alone the list is read to the last set, so the texts of the whole list
  // have been given ids when it fails.
  const std::string cut_list = text.substr(0, text.find("</softwarelist>"));
  ASSERT_FALSE(ReadRomList(Write("testcart.xml", cut_list), index));
  // The taken-out list's ids are given anew, each to one text.
  EXPECT_EQ(index.AddText("game1.bin"), 1u);
  // Ids run on from 1 in the order texts are first added, and a text added again gets the id it
  // has: game1.bin stays 1 below. A leftover of the failed list would show as another number here.
  EXPECT_EQ(index.AddText("testcart.xml"), 2u);
  EXPECT_EQ(index.AddText("game1.bin"), 1u);
  EXPECT_EQ(index.text(1), "game1.bin");
  // The same list, now whole, is read over the two texts added by hand and must reuse them.
  ASSERT_TRUE(ReadRomList(Write("testcart.xml", kSoftwareList), index));
  index.Finish();
  EXPECT_EQ(index.text(index.list(0).file), "testcart.xml");
  // The file's name keeps the id 2 it was given above, so the list did not store the text a second
  // time. It is list 0 because the failed one left no entry.
  EXPECT_EQ(index.list(0).file, 2u);
  EXPECT_EQ(RomLines(index).size(), 4u);
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::romlists
