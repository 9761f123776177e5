#include "sim/chip.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace kavor::sim {

namespace {

using F = Family;

// A pin level in a truth-table row; kAny matches either.
enum class Pin { kLow, kHigh, kAny };

struct ModeRule {
  Family family;
  Pin ce, oe, pgm, vpp;  // vpp: kLow = read level, kHigh = programming voltage
  ChipMode mode;
};

constexpr Pin L = Pin::kLow, H = Pin::kHigh, X = Pin::kAny;

// The datasheet modes of each family; every other combination leaves the chip idle.
constexpr std::array<ModeRule, 16> kModeRules{{
    // 2716: program on a high-going CE/PGM pulse with OE high.
    {F::k2716, L, L, X, L, ChipMode::kDrive},
    {F::k2716, L, L, X, H, ChipMode::kDrive},
    {F::k2716, H, H, X, H, ChipMode::kProgram},
    // 2732 and 27512: OE/Vpp at the programming voltage, program on a low-going CE pulse.
    {F::k2732, L, L, X, L, ChipMode::kDrive},
    {F::k2732, L, X, X, H, ChipMode::kProgram},
    {F::k27512, L, L, X, L, ChipMode::kDrive},
    {F::k27512, L, X, X, H, ChipMode::kProgram},
    // 2764 (and 27128), 27100: program on a low-going PGM pulse with CE low and OE high.
    {F::k2764, L, L, H, L, ChipMode::kDrive},
    {F::k2764, L, L, H, H, ChipMode::kDrive},
    {F::k2764, L, H, L, H, ChipMode::kProgram},
    {F::k27100, L, L, H, L, ChipMode::kDrive},
    {F::k27100, L, L, H, H, ChipMode::kDrive},
    {F::k27100, L, H, L, H, ChipMode::kProgram},
    // 27256: program on a low-going CE pulse with OE high; verify with CE high, OE low.
    {F::k27256, L, L, X, L, ChipMode::kDrive},
    {F::k27256, H, L, X, H, ChipMode::kDrive},
    {F::k27256, L, H, X, H, ChipMode::kProgram},
}};

bool Matches(Pin rule, bool low) {
  return rule == Pin::kAny || (rule == Pin::kLow) == low;
}

bool Matches(const ModeRule& rule, const ChipPins& pins) {
  return Matches(rule.ce, pins.ce_low) && Matches(rule.oe, pins.oe_low) &&
         Matches(rule.pgm, pins.pgm_low) && Matches(rule.vpp, !pins.vpp_on);
}

const ChipType& PartNamed(std::string_view part) {
  const ChipType* type = FindChip(part);
  if (type == nullptr) throw std::invalid_argument("no chip " + std::string(part));
  return *type;
}

// A well-mixed 64-bit value of a seed and an address (splitmix64's finaliser).
uint64_t Mix(uint64_t seed, int32_t address) {
  uint64_t z = seed + 0x9E3779B97F4A7C15ull * (static_cast<uint64_t>(address) + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

Chip::Chip(std::string_view part, uint64_t seed) : Chip(PartNamed(part), seed) {}

Chip::Chip(const ChipType& type, uint64_t seed) : type_(&type), seed_(seed) {
  cells_.assign(static_cast<size_t>(size()), kErased);
}

void Chip::Load(std::span<const uint8_t> bytes) {
  const size_t n = std::min(bytes.size(), cells_.size());
  std::copy_n(bytes.begin(), n, cells_.begin());
  std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(n), cells_.end(), kErased);
}

void Chip::SetWeakByte(int32_t address, int pulses) {
  weak_pulses_[Wrap(address)] = pulses;
}

void Chip::SetDeadBits(int32_t address, uint8_t mask) {
  dead_bits_[Wrap(address)] = mask;
}

void Chip::SetFadingBits(int count) {
  fading_.clear();
  const int64_t bits = static_cast<int64_t>(size()) * 8;
  const int64_t wanted = std::min<int64_t>(std::max(count, 0), bits);
  for (int64_t k = 0; k < wanted; ++k) {
    // A seeded bit, and the next free one after it if it is taken already.
    int64_t bit = static_cast<int64_t>(Mix(seed_ ^ 0xFADEDull, static_cast<int32_t>(k)) %
                                       static_cast<uint64_t>(bits));
    for (;; bit = (bit + 1) % bits) {
      uint8_t& mask = fading_[static_cast<int32_t>(bit / 8)];
      const auto line = static_cast<uint8_t>(1u << (bit % 8));
      if ((mask & line) == 0) {
        mask |= line;
        break;
      }
    }
  }
}

int64_t Chip::NeededNs(int32_t address) const {
  const int32_t at = Wrap(address);
  const uint64_t h = Mix(seed_, at);
  const int64_t share_percent = 30 + static_cast<int64_t>(h % 61);  // 30 to 90
  int64_t extra_pulses = 0;
  if (const auto weak = weak_pulses_.find(at); weak != weak_pulses_.end()) {
    extra_pulses = weak->second - 1;
  } else if (static_cast<int>((h >> 16) % 100) < weak_percent_) {
    extra_pulses = 1 + static_cast<int64_t>((h >> 32) & 1);
  }
  return type_->cell_pulse_us * 10 * (extra_pulses * 100 + share_percent);
}

ChipMode Chip::ModeFor(const ChipPins& pins) const {
  for (const ModeRule& rule : kModeRules) {
    if (rule.family == type_->family && Matches(rule, pins)) return rule.mode;
  }
  return ChipMode::kIdle;
}

bool Chip::Pulse(int32_t address, uint8_t data, int64_t ns) {
  if (pulse_ns_.empty() && !damaged_) pulse_ns_.assign(cells_.size(), 0);
  return PulseFromSignal(address, data, ns);
}

bool Chip::PulseFromSignal(int32_t address, uint8_t data, int64_t ns) noexcept {
  if (damaged_) return false;
  const int32_t at = Wrap(address);
  int64_t unkept = 0;
  int64_t& total = pulse_ns_.empty() ? unkept : pulse_ns_[static_cast<size_t>(at)];
  total += ns;
  if (total < NeededNs(at)) return false;
  total = 0;
  const auto dead = dead_bits_.find(at);
  const uint8_t keep = dead == dead_bits_.end() ? 0 : dead->second;
  cells_[static_cast<size_t>(at)] &= static_cast<uint8_t>(data | keep);
  return true;
}

uint8_t Chip::Garbage(int32_t address) {
  // A fixed scramble of the address, so that a ruined chip reads the same nonsense twice.
  const uint32_t h = static_cast<uint32_t>(address) * 2654435761u;
  return static_cast<uint8_t>((h >> 13) ^ (h >> 24) ^ 0xA5);
}

uint8_t Chip::Faded(int32_t address) const {
  const uint8_t cell = cells_[static_cast<size_t>(address)];
  const auto fading = fading_.find(address);
  if (fading == fading_.end()) return cell;
  const auto noise =
      static_cast<uint8_t>(Mix(seed_ ^ 0xF00Dull, static_cast<int32_t>(fade_draws_++)) >> 24);
  return static_cast<uint8_t>((cell & ~fading->second) | (noise & fading->second));
}

uint64_t SeedOf(int socket, std::string_view image) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (char ch : image) h = (h ^ static_cast<uint8_t>(ch)) * 1099511628211ull;
  return Mix(h, socket);
}

}  // namespace kavor::sim
