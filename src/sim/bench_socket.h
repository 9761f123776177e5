// A socket of the interactive bench. Its chip is taken from an image that lasts longer
// than the chip: a file, or memory kept for the run. The chip is the part the card is set
// up for (the operator is trusted to have inserted the right one) unless the socket's
// `.type` file names the part actually inserted. The chip is taken afresh whenever the
// card leaves idle, so replacing or deleting the image between operations swaps the chip
// (a deleted image is a blank chip); a programmed chip is written back into its image,
// which keeps its length and every byte past the chip.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/chip.h"
#include "system/result.h"

namespace kavor::sim {

class BenchSocket {
 public:
  // With a file, the image is that file and the part file is the same name with `.type`.
  BenchSocket(int socket, std::optional<std::filesystem::path> file, int weak_percent);

  // The chip is taken afresh at its next use; the same image and part keep the same chip
  // (so a damaged chip stays damaged). A chip whose write-back failed is kept.
  void Retake();
  // Takes the chip for the card's set-up (`wanted`, null when the card is set up for no
  // part) if it has not been taken since the last Retake or the set-up changed part. A
  // failure to read the image or its part file leaves the socket empty until the next
  // Retake; one to write the chip it held back leaves it `unsaved()`.
  Status Take(const ChipType* wanted);
  // Whether the chip it holds was programmed and could not be written back.
  bool unsaved() const { return unsaved_; }
  // The chip it holds now; none before it was first taken, or when taking failed.
  Chip* chip() { return chip_ ? &*chip_ : nullptr; }

  // Notes that the chip's cells took a program pulse.
  void MarkProgrammed() { programmed_ = true; }
  // Writes a programmed chip back into the image: the chip's bytes over the image's first
  // bytes, the rest kept. On failure the chip is kept for the run, unsaved.
  Status Store();

 private:
  Result<std::vector<uint8_t>> LoadImage();

  int socket_;
  std::optional<std::filesystem::path> file_;
  int weak_percent_;
  std::vector<uint8_t> image_;  // the image as last taken or stored
  std::optional<Chip> chip_;
  const ChipType* fixed_ = nullptr;  // the part its `.type` file names
  bool taken_ = false;
  bool programmed_ = false;
  bool unsaved_ = false;
};

// The part named by a `.type` file's text (blanks around it ignored), or a failure saying so.
Result<const ChipType*> PartOfTypeFile(const std::filesystem::path& file);

// The `.type` file beside an image file.
std::filesystem::path TypeFileOf(const std::filesystem::path& image);

}  // namespace kavor::sim
