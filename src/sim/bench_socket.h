// A socket of the interactive bench. Its chip lives in an image that lasts longer than the
// chip: a file, or memory kept for the run. The chip is the part the card is set up for (the
// operator is trusted to have inserted the right one) unless the socket's `.type` file names
// the part actually inserted, or `empty`. The chip is taken afresh whenever the card leaves
// idle, so replacing or deleting the image between operations swaps the chip (a missing
// image is a blank chip). Only the chip's bytes of the image are read, and each byte that
// takes a program pulse is written into the image at its offset at once: whatever ends the
// program, the image holds what the chip holds, and its length, tail and sparseness stay (a
// shorter image grows only to hold a programmed byte, with erased bytes up to it, also when
// another process cut it short in the middle of a write). An image without any write
// permission bit is a master: its cells never change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/chip.h"
#include "system/byte_file.h"
#include "system/result.h"

namespace kavor::sim {

class BenchSocket {
 public:
  // With a file, the image is that file and the part file is the same name with `.type`.
  // Its chips get `weak_percent` weak bytes and `fading_bits` fading bits.
  BenchSocket(int socket, std::optional<std::filesystem::path> file, int weak_percent,
              int fading_bits = 0);

  // The chip is taken afresh at its next use; the same image and part keep the same chip
  // (so a damaged chip stays damaged). A chip whose image could not be written is kept.
  void Retake();
  // Takes the chip for the card's set-up (`wanted`, null when the card is set up for no
  // part) if it has not been taken since the last Retake or the set-up changed part. A
  // failure to use the image or its part file (a broken image) leaves the socket empty
  // until the next Retake.
  Status Take(const ChipType* wanted);
  // Whether a programmed byte of the chip could not be written into its image.
  bool unsaved() const { return unsaved_; }
  // The chip it holds now; none before it was first taken, when taking failed, or when its
  // `.type` file says `empty`.
  Chip* chip() { return chip_ ? &*chip_ : nullptr; }

  // Whether the chip is a master (its image has no write permission bit): it is never
  // programmed. The first program pulse on it since it was taken is told once.
  bool master() const { return master_; }
  bool TellMasterPulse() { return !std::exchange(master_told_, true); }

  // Writes the byte at `address`, which took a program pulse, into the image at its offset.
  // A failure is returned once; the chip is then kept for the run, unsaved.
  Status CellTook(int32_t address);
  // The same from a signal handler, nothing allocated: 0, or the error number of a failure
  // (told once as well).
  int CellTookFromSignal(int32_t address) noexcept;
  // Whether a byte of the image file was written in this run.
  bool written() const { return written_; }
  const std::optional<std::filesystem::path>& file() const { return file_; }

 private:
  // The part in the socket for the set-up's `wanted`: the one its `.type` file names, if any.
  const ChipType* PartFor(const ChipType* wanted) const;
  // Leaves the socket without a chip and the image closed.
  void Empty();
  // The chip's bytes of the image as `part`'s cells: erased past the image's end.
  Result<std::vector<uint8_t>> LoadCells(const ChipType& part);

  int socket_;
  std::optional<std::filesystem::path> file_;
  int weak_percent_;
  int fading_bits_;
  ByteFile image_;               // the image file while it is open
  std::vector<uint8_t> memory_;  // the image of a socket without a file
  std::optional<Chip> chip_;
  const ChipType* fixed_ = nullptr;  // the part its `.type` file names
  bool taken_ = false;
  bool master_ = false;
  bool master_told_ = false;
  bool unsaved_ = false;
  bool written_ = false;
};

// What a `.type` file says: the part in the socket, or that the socket is empty.
struct SocketPart {
  const ChipType* part = nullptr;  // null: the socket is empty
};

// The `.type` file's one line (blanks around it ignored): a part name, or `empty`. Anything
// else, a file of more than one line of 64 characters, or bytes that are no text, is a
// failure of one short line. A missing file fails with ENOENT.
Result<SocketPart> ReadTypeFile(const std::filesystem::path& file);

// The `.type` file beside an image file.
std::filesystem::path TypeFileOf(const std::filesystem::path& image);

}  // namespace kavor::sim
