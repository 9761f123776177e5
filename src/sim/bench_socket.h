// A socket of the interactive bench. It always holds a chip of the type the card is set up
// for (the operator is trusted to have inserted the right one); the chip's cells come from
// an image that lasts longer than the chip: a file, or memory kept for the run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/chip.h"

namespace kavor::sim {

class BenchSocket {
 public:
  // With a file, the image is that file (missing: a blank chip); without, it lives in memory.
  explicit BenchSocket(std::optional<std::filesystem::path> file);

  // The chip of type `type_index`. When the socket holds another type, that chip is stored
  // first (if it was programmed) and the new one loaded from the image: its first `size`
  // bytes, erased past the image's end.
  Chip& Follow(int type_index);
  // The chip it holds now; none before the card was first set up for a type.
  Chip* chip() { return chip_ ? &*chip_ : nullptr; }

  // Notes that the chip's cells took a program pulse.
  void MarkProgrammed() { programmed_ = true; }
  // Writes a programmed chip back to the image, which then has the chip's size. False when
  // the file cannot be written (the text is in errors()).
  bool Store();
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  std::vector<uint8_t> LoadImage();
  // Keeps an error text; a failure repeated at once is kept once.
  void Report(const std::string& error);

  std::optional<std::filesystem::path> file_;
  std::vector<uint8_t> memory_image_;
  std::optional<Chip> chip_;
  bool programmed_ = false;
  std::vector<std::string> errors_;
};

}  // namespace kavor::sim
