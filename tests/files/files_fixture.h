// A machine whose working directory is a fresh folder, with the dialogues' screen as the
// main menu leaves it (the banner drawn, yellow on blue), and the buffer full of a pattern.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/walk.h"
#include "testing/patterned_chip.h"
#include "testing/temp_dir.h"
#include "testing/test_machine.h"
#include "ui/frame.h"
#include "ui/hex.h"

namespace kavor {

inline std::vector<uint8_t> Bytes(size_t count, uint8_t seed) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return bytes;
}

// The machine as the main menu hands it to a dialogue: the banner drawn, yellow on blue, a
// check sum of 1234h, and the buffer full of the pattern.
struct DialogueMachine : testing::TestMachine {
  DialogueMachine() {
    state().BufferSegment = kLowerBankSegment;
    state().CheckSum = 0x1234;
    for (int32_t a = 0; a < MemoryBuffer::kSize; ++a)
      memory.buffer().Set(a, testing::PatternByte(a));
    ShowBanner(context);
    screen().SetTextColor(kYellow);
  }

  // Runs the dialogue on the keys, which must take it to its end.
  void Run(void (*dialogue)(Context&), std::string_view keys) {
    console.Type(keys);
    dialogue(context);
    EXPECT_EQ(console.KeysLeft(), 0u) << keys;
  }

  std::vector<uint8_t> Buffer(int32_t from, int32_t count) const {
    std::vector<uint8_t> bytes;
    for (int32_t a = from; a < from + count; ++a) bytes.push_back(memory.buffer().Get(a));
    return bytes;
  }
  // Whether the whole buffer still holds the pattern.
  bool BufferUntouched() const {
    for (int32_t a = 0; a < MemoryBuffer::kSize; ++a) {
      if (memory.buffer().Get(a) != testing::PatternByte(a)) return false;
    }
    return true;
  }
  std::string At(int column, int row, int length) const {
    return console.screen().Text(column, row, length);
  }
  std::string Row(int row) const { return console.screen().RowText(row); }
};

// A fresh folder as the working directory, and a machine for the dialogues.
class FilesTest : public ::testing::Test {
 protected:
  std::filesystem::path File(const std::string& name) const { return dir.path() / name; }
  // The names in the folder, so that a test sees that no new file was left behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Whether permission bits stop this process (they do not stop the superuser).
  bool PermissionBitsHold() {
    const std::filesystem::path probe = File("probe");
    testing::WriteFile(probe, {1});
    std::filesystem::permissions(probe, std::filesystem::perms::none);
    const bool held = !std::ifstream(probe).is_open();
    std::filesystem::remove(probe);
    return held;
  }

  std::string At(int column, int row, int length) const { return m.At(column, row, length); }
  std::string Row(int row) const { return m.Row(row); }
  int Bells() const { return m.Bells(); }

 protected:
  testing::TempDir dir;
  DialogueMachine m;
  GlobalState& s = m.state();
  testing::FaultyDisk& disk = m.disk;

 private:
  // Last: the folder is entered once the machine is made, and left before it goes.
  testing::WorkingDir working_dir_{dir};
};

// A whole row as its text pads to 80 columns.
inline std::string Padded(std::string text) {
  text.resize(Screen::kColumns, ' ');
  return text;
}

}  // namespace kavor
