// A fresh folder for the files of a test, and srec_cat, SRecord's own converter, to make
// the files a reader must read and to read the files a writer wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/image.h"
#include "testing/temp_dir.h"

namespace kavor {

struct Piece {
  uint32_t address;
  std::vector<uint8_t> bytes;
};

inline std::vector<uint8_t> Pattern(size_t count, uint8_t seed) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return bytes;
}

inline Image ImageOf(const std::vector<Piece>& pieces) {
  Image image;
  for (const Piece& p : pieces) EXPECT_TRUE(image.Add(p.address, p.bytes).ok());
  return image;
}

inline std::vector<uint8_t> Text(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

class FormatsTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return (dir_.path() / name).string(); }

  // Runs srec_cat with these arguments (file names quoted by the caller where needed);
  // whether it succeeded.
  static bool SrecCat(const std::string& arguments) {
    return std::system(("srec_cat " + arguments + " 2>/dev/null").c_str()) == 0;
  }
  // srec_cmp's verdict on two files: whether they hold the same data at the same addresses.
  static bool SrecCmp(const std::string& arguments) {
    return std::system(("srec_cmp " + arguments + " >/dev/null 2>&1").c_str()) == 0;
  }

  // The pieces as srec_cat input: one raw file per piece, each placed at its address.
  std::string SrecCatInputs(const std::vector<Piece>& pieces, const std::string& stem) const {
    std::string inputs;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const std::string piece = File(stem + "-piece" + std::to_string(i) + ".bin");
      testing::WriteFile(piece, pieces[i].bytes);
      inputs += " '" + piece + "' -binary -offset " + std::to_string(pieces[i].address);
    }
    return inputs.empty() ? " -generate 0 0 -constant 0" : inputs;
  }

 private:
  testing::TempDir dir_;
};

}  // namespace kavor
