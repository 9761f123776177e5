#include "sim/chip.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace kavor::sim {

namespace {

using F = ProgramFamily;

// A pin level in a truth-table row; kAny matches either.
enum class Pin { kLow, kHigh, kAny };

struct ModeRule {
  ProgramFamily family;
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

constexpr int64_t kNsPerMs = 1'000'000;

}  // namespace

Chip::Chip(int type_index) : type_(FindType(type_index)) {
  if (type_ == nullptr) {
    throw std::invalid_argument("no EPROM type " + std::to_string(type_index));
  }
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

int64_t Chip::NeededNs(int32_t address) const {
  // The shortest trial pulse: half the base pulse at Fast speed, 1 ms for the 27100 family.
  const int64_t ms = type_->family == F::k27100 ? 1 : type_->base_pulse / 2;
  const auto weak = weak_pulses_.find(Wrap(address));
  const int64_t pulses = weak == weak_pulses_.end() ? 1 : weak->second;
  return ms * kNsPerMs * pulses;
}

ChipMode Chip::ModeFor(const ChipPins& pins) const {
  for (const ModeRule& rule : kModeRules) {
    if (rule.family == type_->family && Matches(rule, pins)) return rule.mode;
  }
  return ChipMode::kIdle;
}

bool Chip::Pulse(int32_t address, uint8_t data, int64_t ns) {
  if (damaged_) return false;
  const int32_t at = Wrap(address);
  if (pulse_ns_.empty()) pulse_ns_.assign(cells_.size(), 0);
  int64_t& total = pulse_ns_[static_cast<size_t>(at)];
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

}  // namespace kavor::sim
