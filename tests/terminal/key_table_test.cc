// The README's table of the keys that act as command letters is the decoder's: every key
// without a character, alone and with Shift, Ctrl or Alt, and Alt with each letter and digit,
// is decoded from what xterm sends for it, and those whose PC scan code is the code of a
// letter or a digit make the table. A change to the decoder's scan codes, or to the README's
// table, fails here, with the table as it must be.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kavor
