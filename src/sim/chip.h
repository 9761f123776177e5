// A simulated EPROM: one part of the chip table, its cells, and how it answers the levels
// on its control pins, after the datasheets of its family.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "sim/chip_table.h"

namespace kavor::sim {

// The levels a chip sees on its control pins. `vpp_on` is the programming voltage on its
// Vpp pin (the shared OE/Vpp pin of the 2732 and 27512); `oe_low` is then false.
struct ChipPins {
  bool ce_low;
  bool oe_low;
  bool pgm_low;
  bool vpp_on;
};

enum class ChipMode {
  kIdle,     // standby, program inhibit, or a state its datasheet does not define
  kDrive,    // read or program verify: the chip drives the data lines
  kProgram,  // the program state: pulse time goes to the byte on the address lines
};

class Chip {
 public:
  static constexpr uint8_t kErased = 0xFF;

  // A blank chip of a part of the chip table (an unknown name throws). The seed decides
  // how long each byte needs to program, so that a chip with the same seed behaves the
  // same in every run.
  explicit Chip(std::string_view part, uint64_t seed = 0);
  explicit Chip(const ChipType& type, uint64_t seed = 0);

  const ChipType& type() const { return *type_; }
  int32_t size() const { return type_->size; }

  // Addresses are taken modulo the chip's size, as its address pins see the counter.
  uint8_t Cell(int32_t address) const { return cells_[Wrap(address)]; }
  void SetCell(int32_t address, uint8_t value) { cells_[Wrap(address)] = value; }
  // The first `size()` bytes become the cells; cells past the end of `bytes` are erased.
  void Load(std::span<const uint8_t> bytes);
  const std::vector<uint8_t>& cells() const { return cells_; }

  // A healthy byte needs its own share, 30% to 90% by the seed, of its part's cell pulse.
  // A marginal chip has about `percent` of its bytes (chosen by the seed) needing one or
  // two cell pulses more.
  void SetWeakShare(int percent) { weak_percent_ = percent; }
  // This byte needs `pulses` cell pulses: its share of one more than `pulses` - 1.
  void SetWeakByte(int32_t address, int pulses);
  // Dead bits never program: they keep the value they have.
  void SetDeadBits(int32_t address, uint8_t mask);
  // A chip whose charge is fading: `count` bits (chosen by the seed; at most all of them)
  // read 0 or 1 at random at every read, from a sequence the seed starts.
  void SetFadingBits(int count);
  // Pulse time the byte at `address` needs before it takes, in nanoseconds.
  int64_t NeededNs(int32_t address) const;

  // A programming voltage above the rating ruins the chip: it never programs again and
  // its outputs are garbage.
  bool damaged() const { return damaged_; }
  void Damage() { damaged_ = true; }

  // What the chip does with the levels on its pins (its family's truth table).
  ChipMode ModeFor(const ChipPins& pins) const;
  // The byte it drives at `address` in the drive mode.
  uint8_t Output(int32_t address) const {
    if (damaged_) return Garbage(Wrap(address));
    if (!fading_.empty()) return Faded(Wrap(address));
    return cells_[Wrap(address)];
  }
  // Gives the byte at `address` a pulse of `ns` nanoseconds with `data` on the data lines.
  // Once the byte has had the time it needs, its cells take the data (bits only go from 1
  // to 0) and its pulse time starts again from nothing. True when the byte took the data.
  bool Pulse(int32_t address, uint8_t data, int64_t ns);
  // The same from a signal handler, nothing allocated: a chip that never had a pulse before
  // has no store for pulse time yet, so the pulse counts alone and leaves none behind.
  bool PulseFromSignal(int32_t address, uint8_t data, int64_t ns) noexcept;

 private:
  int32_t Wrap(int32_t address) const { return address & (size() - 1); }
  static uint8_t Garbage(int32_t address);
  uint8_t Faded(int32_t address) const;

  const ChipType* type_;
  uint64_t seed_;
  int weak_percent_ = 0;
  std::vector<uint8_t> cells_;
  std::vector<int64_t> pulse_ns_;  // accumulated per byte; allocated at the first pulse
  std::map<int32_t, int> weak_pulses_;
  std::map<int32_t, uint8_t> dead_bits_;
  std::unordered_map<int32_t, uint8_t> fading_;  // the fading bits of each byte that has some
  mutable uint64_t fade_draws_ = 0;              // how many random reads were drawn
  bool damaged_ = false;
};

// A seed from a socket number and the name of its image, so that a bench chip repeats.
uint64_t SeedOf(int socket, std::string_view image);

}  // namespace kavor::sim
