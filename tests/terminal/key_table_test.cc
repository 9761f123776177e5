// The README's table of the keys that act as command letters is the decoder's: every key
// without a character, alone and with Shift, Ctrl or Alt, and Alt with each letter and digit,
// is decoded from what xterm sends for it, and those whose PC scan code is the code of a
// letter or a digit make the table. A change to the decoder's scan codes, or to the README's
// table, fails here, with the table as it must be.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

constexpr char kBegin[] =
    "<!-- The key table: tests/terminal/key_table_test.cc holds it to the decoder. -->";
constexpr char kEnd[] = "<!-- The end of the key table. -->";

// A key as xterm sends it: Esc [ ... with its modifier number (Shift 2, Alt 3, Ctrl 5).
struct Key {
  std::string name;
  std::string prefix;  // "\x1b[1" for a letter key, "\x1b[2" for a number key
  char final_byte;     // the letter, or '~'
  std::string plain;   // what it sends alone
};

std::vector<Key> KeysWithoutCharacter() {
  std::vector<Key> keys{
      {"Up", "\x1b[1", 'A', "\x1b[A"},    {"Down", "\x1b[1", 'B', "\x1b[B"},
      {"Right", "\x1b[1", 'C', "\x1b[C"}, {"Left", "\x1b[1", 'D', "\x1b[D"},
      {"Home", "\x1b[1", 'H', "\x1b[H"},  {"End", "\x1b[1", 'F', "\x1b[F"},
      {"Ins", "\x1b[2", '~', "\x1b[2~"},  {"Del", "\x1b[3", '~', "\x1b[3~"},
      {"PgUp", "\x1b[5", '~', "\x1b[5~"}, {"PgDn", "\x1b[6", '~', "\x1b[6~"},
      {"F1", "\x1b[1", 'P', "\x1bOP"},    {"F2", "\x1b[1", 'Q', "\x1bOQ"},
      {"F3", "\x1b[1", 'R', "\x1bOR"},    {"F4", "\x1b[1", 'S', "\x1bOS"},
  };
  const std::vector<std::pair<int, int>> function_keys{{5, 15}, {6, 17},  {7, 18},  {8, 19},
                                                       {9, 20}, {10, 21}, {11, 23}, {12, 24}};
  for (const auto& [number, code] : function_keys) {
    const std::string prefix = "\x1b[" + std::to_string(code);
    keys.push_back({"F" + std::to_string(number), prefix, '~', prefix + "~"});
  }
  return keys;
}

// The scan code the bytes give, when they give 0 and a scan code.
std::optional<uint8_t> ScanOf(const std::string& bytes) {
  const std::vector<uint8_t> keys = DecodeKeys(bytes, InputCharset::Utf8());
  if (keys.size() != 2 || keys[0] != 0) return std::nullopt;
  return keys[1];
}

// The command letter or digit a scan code acts as, upper-cased as the menus take keys.
std::optional<char> ActsAs(uint8_t scan) {
  if (scan >= '0' && scan <= '9') return static_cast<char>(scan);
  if (scan >= 'A' && scan <= 'Z') return static_cast<char>(scan);
  if (scan >= 'a' && scan <= 'z') return static_cast<char>(scan - 0x20);
  return std::nullopt;
}

// The table as the decoder makes it: one row per scan code, its keys in the order above.
std::string TableFromTheDecoder() {
  std::map<uint8_t, std::vector<std::string>> keys_of;
  auto note = [&](const std::string& name, const std::string& bytes) {
    if (const std::optional<uint8_t> scan = ScanOf(bytes); scan && ActsAs(*scan)) {
      keys_of[*scan].push_back(name);
    }
  };
  const std::vector<std::pair<std::string, char>> modifiers{
      {"", 0}, {"Shift+", '2'}, {"Ctrl+", '5'}, {"Alt+", '3'}};
  for (const auto& [modifier, number] : modifiers) {
    for (const Key& key : KeysWithoutCharacter()) {
      note(modifier + key.name,
           number == 0 ? key.plain : key.prefix + ";" + number + key.final_byte);
    }
  }
  for (char ch : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
    note(std::string("Alt+") + ch, std::string("\x1b") + static_cast<char>(std::tolower(ch)));
  }
  // Sorted by the letter or digit it acts as.
  std::map<std::pair<char, uint8_t>, std::string> rows;
  for (const auto& [scan, names] : keys_of) {
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    char code[8];
    std::snprintf(code, sizeof code, "%02Xh", scan);
    rows[{*ActsAs(scan), scan}] =
        "| " + joined + " | " + code + " | " + std::string(1, *ActsAs(scan)) + " |\n";
  }
  std::string table = "| Key | Scan code | Acts as |\n|---|---|---|\n";
  for (const auto& [order, row] : rows) table += row;
  return table;
}

std::string TableInTheReadme() {
  std::ifstream readme(KAVOR_SOURCE_README);
  EXPECT_TRUE(readme) << "cannot read " << KAVOR_SOURCE_README;
  std::string line, table;
  bool inside = false;
  while (std::getline(readme, line)) {
    if (line == kEnd) break;
    if (inside) table += line + "\n";
    if (line == kBegin) inside = true;
  }
  EXPECT_TRUE(inside) << "the README has no line " << kBegin;
  return table;
}

TEST(KeyTableTest, TheReadmesTableIsTheDecoders) {
  const std::string expected = TableFromTheDecoder();
  EXPECT_EQ(TableInTheReadme(), expected)
      << "The README's key table (between its two marks) must be:\n"
      << expected;
}

TEST(KeyTableTest, TheTableHoldsTheKeysThatSurpriseNewcomers) {
  const std::string table = TableFromTheDecoder();
  for (const char* row :
       {"| Ctrl+Home | 77h | W |", "| Ctrl+Right | 74h | T |", "| PgDn, Shift+PgDn | 51h | Q |",
        "| Alt+N | 31h | 1 |", "| Shift+F6 | 59h | Y |", "| Alt+F10 | 71h | Q |"}) {
    EXPECT_NE(table.find(row), std::string::npos) << row << " is missing from\n" << table;
  }
}

// Every key without a character, alone and with Shift, Ctrl and Alt, gives the scan code the
// PC's keyboard gives it (00h where the PC has none: nothing comes), from the BIOS's table,
// whether or not the code acts as a letter: the keys of the README's table and all the others.
TEST(KeyTableTest, EveryKeyWithoutACharacterGivesThePcsScanCodeWithEachModifier) {
  const std::map<std::string, std::array<uint8_t, 4>> pc{
      {"Up", {0x48, 0x48, 0x8D, 0x98}},    {"Down", {0x50, 0x50, 0x91, 0xA0}},
      {"Right", {0x4D, 0x4D, 0x74, 0x9D}}, {"Left", {0x4B, 0x4B, 0x73, 0x9B}},
      {"Home", {0x47, 0x47, 0x77, 0x97}},  {"End", {0x4F, 0x4F, 0x75, 0x9F}},
      {"Ins", {0x52, 0x52, 0x92, 0xA2}},   {"Del", {0x53, 0x53, 0x93, 0xA3}},
      {"PgUp", {0x49, 0x49, 0x84, 0x99}},  {"PgDn", {0x51, 0x51, 0x76, 0xA1}},
      {"F1", {0x3B, 0x54, 0x5E, 0x68}},    {"F2", {0x3C, 0x55, 0x5F, 0x69}},
      {"F3", {0x3D, 0x56, 0x60, 0x6A}},    {"F4", {0x3E, 0x57, 0x61, 0x6B}},
      {"F5", {0x3F, 0x58, 0x62, 0x6C}},    {"F6", {0x40, 0x59, 0x63, 0x6D}},
      {"F7", {0x41, 0x5A, 0x64, 0x6E}},    {"F8", {0x42, 0x5B, 0x65, 0x6F}},
      {"F9", {0x43, 0x5C, 0x66, 0x70}},    {"F10", {0x44, 0x5D, 0x67, 0x71}},
      {"F11", {0x85, 0x87, 0x89, 0x8B}},   {"F12", {0x86, 0x88, 0x8A, 0x8C}},
  };
  const char modifiers[] = {0, '2', '5', '3'};  // alone, Shift, Ctrl, Alt
  for (const Key& key : KeysWithoutCharacter()) {
    ASSERT_TRUE(pc.count(key.name)) << key.name;
    for (size_t m = 0; m < 4; ++m) {
      const std::string bytes =
          modifiers[m] == 0 ? key.plain : key.prefix + ";" + modifiers[m] + key.final_byte;
      SCOPED_TRACE(key.name + " with modifier " + std::to_string(m));
      const std::optional<uint8_t> scan = ScanOf(bytes);
      ASSERT_TRUE(scan.has_value());
      EXPECT_EQ(*scan, pc.at(key.name)[m]);
    }
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
