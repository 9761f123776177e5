// A fresh folder for the list files a test writes, and the index told as lines of text, so
// that a test compares what was read with a table.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "reports/sums.h"
#include "romlists/rom_index.h"
#include "testing/temp_dir.h"

namespace kavor::romlists {

// The SHA-1 as 40 lowercase hexadecimal digits.
inline std::string Sha1Text(const Sha1& sha1) {
  return LowerHex(sha1);
}

// The process's peak memory so far, in KiB.
inline long PeakKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One ROM of the index as a line: "list/set (set's description): name size crc [sha1] [bad]".
inline std::string RomLine(const RomIndex& index, const ListedRom& rom) {
  const RomSet& set = index.set(rom.set);
  std::string line =
      std::string(index.text(index.list(set.list).name)) + "/" + std::string(index.text(set.name)) +
      " (" + std::string(index.text(set.description)) + "): " + std::string(index.text(rom.name)) +
      " " + std::to_string(rom.size) + " " + Crc32Text(rom.crc32);
  if (rom.has_sha1) line += " " + Sha1Text(rom.sha1);
  if (rom.bad_dump) line += " bad";
  return line;
}

// Every ROM of the index as a line, in the index's order (by size, then CRC-32, then as
// they were added).
inline std::vector<std::string> RomLines(const RomIndex& index) {
  std::vector<std::string> lines;
  for (const ListedRom& rom : index.roms()) lines.push_back(RomLine(index, rom));
  return lines;
}

// Each list of the index as a line: "file: name (description)".
inline std::vector<std::string> ListLines(const RomIndex& index) {
  std::vector<std::string> lines;
  for (const RomList& list : index.lists()) {
    lines.push_back(std::string(index.text(list.file)) + ": " + std::string(index.text(list.name)) +
                    " (" + std::string(index.text(list.description)) + ")");
  }
  return lines;
}

class ListFolderTest : public ::testing::Test {
 protected:
  // Writes `text` to the file `name` in the test's folder; its path.
  std::string Write(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = dir_.path() / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path.string();
  }
  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  const std::filesystem::path& folder() const { return dir_.path(); }

 private:
  testing::TempDir dir_;
};

}  // namespace kavor::romlists
