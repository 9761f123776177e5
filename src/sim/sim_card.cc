#include "sim/sim_card.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "sim/card_map.h"
#include "system/path_text.h"

namespace kavor::sim {

namespace {

// The card's lines, as latches A and B set them.
struct Lines {
  std::optional<Pinout> pinout;  // what the layout code wires the socket for
  int level;                     // programming voltage, tenths of a volt
  bool vpp_switch;
  bool pgm_low;
  bool oe_low;
  bool data_driven;
};

Lines LinesOf(uint8_t a, uint8_t b) {
  const int code = b & kLayoutBits;
  Lines lines{};
  if (code >= 1 && code <= static_cast<int>(kLayoutPinouts.size())) {
    lines.pinout = kLayoutPinouts[static_cast<size_t>(code - 1)];
  }
  lines.level = (a & kVpp25Bit) ? 250 : (a & kVpp21Bit) ? 210 : 125;
  lines.vpp_switch = (a & kVppSwitchBit) != 0;
  lines.pgm_low = (a & kPgmBit) == 0;
  lines.oe_low = (b & kOeBit) == 0;
  lines.data_driven = (b & kDriveBit) == 0;
  return lines;
}

// The levels on a chip's pins. The 2732 and 27512 share one OE/Vpp pin: the card puts the
// programming voltage on it only while the program line is low, and otherwise the output
// enable. With VppSwitch clear the Vpp pin is at the read level, whatever VppIdle says.
ChipPins PinsOf(const ChipType& type, bool ce_low, const Lines& lines) {
  if (type.family == Family::k2732 || type.family == Family::k27512) {
    const bool vpp = lines.vpp_switch && lines.pgm_low;
    return {ce_low, !vpp && lines.oe_low, lines.pgm_low, vpp};
  }
  return {ce_low, lines.oe_low, lines.pgm_low, lines.vpp_switch};
}

// What a chip does under the card's lines, and which faults its state amounts to.
struct ChipState {
  ChipPins pins{};
  bool mismatched = false;    // enabled under a layout not made for it
  bool over_voltage = false;  // the programming voltage on its Vpp pin above its rating
  bool drives = false;
  bool conflicting = false;    // it drives while the card drives
  bool programs = false;       // pulse time goes to the byte at the counter
  bool under_voltage = false;  // the program state, but at a voltage below its rating
};

ChipState StateOf(const Chip& chip, bool ce_low, const Lines& lines) {
  const ChipType& type = chip.type();
  ChipState state;
  if (lines.pinout != type.pinout) {
    state.mismatched = ce_low;
    return state;  // the socket is not wired for it: it sees nothing
  }
  state.pins = PinsOf(type, ce_low, lines);
  state.over_voltage = state.pins.vpp_on && lines.level > type.rated_tenths_v;
  const ChipMode mode = chip.ModeFor(state.pins);
  state.drives = mode == ChipMode::kDrive;
  state.conflicting = state.drives && lines.data_driven;
  // A program state needs the data on the lines; the level decides whether it programs.
  const bool program_state = mode == ChipMode::kProgram && lines.data_driven;
  state.programs = program_state && lines.level == type.rated_tenths_v && !chip.damaged();
  state.under_voltage = program_state && lines.level < type.rated_tenths_v;
  return state;
}

bool IsCardPort(uint16_t port) {
  return port >= kDataInPort && port <= kLatchCPort && (port & 1) == 0;
}

bool VppConflicts(uint8_t a) {
  return (a & kVppSwitchBit) && (a & kVppIdleBit);
}

// Bits still on their way when the lines are read too early: a fixed scramble of the
// address and the moment, never zero.
uint8_t UnsettledBits(int32_t address, int64_t ns) {
  const uint64_t h = (static_cast<uint64_t>(address) * 0x9E3779B97F4A7C15ull) ^
                     (static_cast<uint64_t>(ns) * 0xBF58476D1CE4E5B9ull);
  return static_cast<uint8_t>((h >> 37) | 1);
}

}  // namespace

SimCard::SimCard(Clock& clock) : clock_(clock), a_(kPowerUpA), b_(kPowerUpB), c_(kPowerUpC) {
  faults_.reserve(kSignalFaultRoom);
}

SimCard::~SimCard() = default;

SimCard::Access SimCard::Begin(bool write, uint16_t port, uint8_t value) {
  return {write, port, value, accesses_++};
}

int64_t SimCard::StartNs(Access& access) {
  if (access.start_ns < 0) {
    last_clock_ns_ = clock_.NowNs();
    access.start_ns = last_clock_ns_ + access.index * kIoCycleNs;
  }
  return access.start_ns;
}

int64_t SimCard::EarliestStartNs(const Access& access) const {
  return access.start_ns >= 0 ? access.start_ns : last_clock_ns_ + access.index * kIoCycleNs;
}

SimCard::Access SimCard::Quiet() {
  Access quiet{false, 0, 0, accesses_};
  StartNs(quiet);
  return quiet;
}

uint8_t SimCard::In(uint16_t port) {
  const Busy busy;
  Access access = Begin(false, port, 0xFF);
  uint8_t value = 0xFF;
  if (!IsCardPort(port)) {
    Record(FaultKind::kBadPort, 0, access);
  } else if (!present_) {
    value = kAbsentAnswer;
  } else if (port == kDataInPort) {
    // A data line stuck on the card reads its level, whoever drives the lines.
    value = WithStuckLines(ReadDataLines(access));
  } else if (port == kLatchAPort) {
    value = kPresentAnswer;  // the latches are write-only; latch A's port answers presence
  }
  if (trace_on_) trace_.push_back({StartNs(access), false, port, value});
  return value;
}

uint8_t SimCard::WithStuckLines(uint8_t data) const {
  return static_cast<uint8_t>((data & ~stuck_mask_) | stuck_levels_);
}

uint8_t SimCard::ReadDataLines(Access& access) {
  if ((b_ & kDriveBit) == 0) return data_out_;
  // Open lines read high; of several chips driving, a 0 bit wins. The clock is read only
  // when the earliest moment of the read does not show the data settled.
  int64_t sample = EarliestStartNs(access) + kReadSampleNs;
  uint8_t value = 0xFF;
  bool differ = false;
  int second = 0;
  bool unsettled = false;
  for (int i = 0; i < driver_count_; ++i) {
    Socket& socket = sockets_[static_cast<size_t>(drivers_[i])];
    const Chip& chip = *ChipOf(socket);
    const uint8_t out = chip.Output(counter_);
    if (i > 0 && out != value && !differ) {
      differ = true;
      second = drivers_[i] + 1;
    }
    value &= out;
    const ChipType& type = chip.type();
    int64_t valid = address_valid_at_ + type.access_ns;
    if (socket.pins.ce_low) valid = std::max(valid, socket.ce_low_at + type.access_ns);
    if (socket.pins.oe_low) valid = std::max(valid, socket.oe_low_at + type.oe_ns);
    if (sample < valid) sample = StartNs(access) + kReadSampleNs;
    if (sample < valid && !unsettled) {
      unsettled = true;
      Record(FaultKind::kUnsettledRead, drivers_[i] + 1, access);
    }
  }
  if (differ && !contending_) Record(FaultKind::kChipContention, second, access);
  contending_ = differ;
  if (unsettled) value ^= UnsettledBits(counter_, sample);
  return value;
}

void SimCard::StickDataLine(int bit, bool high) {
  if (bit < 0 || bit > 7) throw std::out_of_range("no data line " + std::to_string(bit));
  const auto line = static_cast<uint8_t>(1u << bit);
  stuck_mask_ |= line;
  stuck_levels_ = static_cast<uint8_t>(high ? stuck_levels_ | line : stuck_levels_ & ~line);
}

void SimCard::Out(uint16_t port, uint8_t value) {
  const Busy busy;
  Write(port, value);
}

void SimCard::OutFromSignal(uint16_t port, uint8_t value) noexcept {
  if (busy()) {
    if (!present_) return;
    if (port == kLatchAPort) a_ = value;
    if (port == kLatchBPort) b_ = value;
    if (port == kLatchCPort) c_ = value;
    return;
  }
  signal_mode_ = true;
  Write(port, value);
  signal_mode_ = false;
}

void SimCard::Write(uint16_t port, uint8_t value) {
  Access access = Begin(true, port, value);
  if (trace_on_ && !signal_mode_) trace_.push_back({StartNs(access), true, port, value});
  if (!IsCardPort(port)) {
    Record(FaultKind::kBadPort, 0, access);
    return;
  }
  if (!present_) return;
  switch (port) {
    case kLatchAPort:
      WriteLatchA(access);
      break;
    case kLatchBPort:
      b_ = value;
      Evaluate(access, StartNs(access) + kIoCycleNs);  // the write takes hold
      break;
    case kLatchCPort:
      c_ = value;
      Evaluate(access, StartNs(access) + kIoCycleNs);
      break;
    case kDataOutPort:
      data_out_ = value;
      // New data ends a pulse on the old data; otherwise nothing depends on it.
      if (pulse_count_ > 0) Evaluate(access, StartNs(access) + kIoCycleNs);
      break;
    default:
      return;  // DataInPort cannot be written
  }
  if (lines_listener_ && !signal_mode_) ReportLines(StartNs(access) + kIoCycleNs);
}

void SimCard::WriteLatchA(Access& access) {
  const uint8_t old = a_;
  const uint8_t value = access.value;
  a_ = value;
  // A clock edge in the same write that releases the reset finds the counter still held.
  // Reset clears every stage at once; a count ripples through them.
  if (value & kResetBit) {
    if (counter_ != 0) {
      address_valid_at_ = StartNs(access) + kIoCycleNs + kCounterRippleNs / kCounterStages;
    }
    counter_ = 0;
  } else if ((old & kResetBit) == 0 && ((old & ~value) & kClockBit)) {
    counter_ = (counter_ + 1) & kCounterMask;
    address_valid_at_ = StartNs(access) + kIoCycleNs + kCounterRippleNs;
  }
  // Only the counter clock moved and no pulse runs: no chip sees a change.
  if (((old ^ value) & ~kClockBit) == 0 && pulse_count_ == 0) return;
  // The card leaves idle for a read or a programming run: the bench takes its chips afresh.
  if ((old & kResetBit) && !(value & kResetBit) && !signal_mode_) {
    for (Socket& socket : sockets_) {
      if (socket.bench) socket.bench->Retake();
    }
  }
  Evaluate(access, StartNs(access) + kIoCycleNs);
  if (VppConflicts(value) && !VppConflicts(old)) Record(FaultKind::kVppConflict, 0, access);
}

void SimCard::Evaluate(Access& access, int64_t now) {
  const Lines lines = LinesOf(a_, b_);
  const ChipType* bench_part = lines.pinout ? ChipFor(*lines.pinout, lines.level) : nullptr;
  driver_count_ = 0;
  pulse_count_ = 0;
  contending_ = false;
  for (int i = 0; i < kSockets; ++i) {
    Socket& socket = sockets_[static_cast<size_t>(i)];
    const int number = i + 1;
    const bool ce_low = (c_ & (1u << i)) == 0;
    if (socket.bench && (ce_low || lines.vpp_switch) && !signal_mode_) {
      Chip* held = socket.bench->chip();
      if (socket.pulsing && held != nullptr && bench_part != &held->type()) {
        EndPulse(number, socket, *held, access, now);
      }
      if (const Status taken = socket.bench->Take(bench_part); !taken) {
        Record(FaultKind::kImageUnreadable, number, access, taken.message());
      }
    }
    Chip* chip = ChipOf(socket);
    const ChipState state = chip != nullptr ? StateOf(*chip, ce_low, lines) : ChipState{};
    if (state.pins.ce_low && !socket.pins.ce_low) socket.ce_low_at = now;
    if (state.pins.oe_low && !socket.pins.oe_low) socket.oe_low_at = now;
    socket.pins = state.pins;
    if (state.over_voltage && !chip->damaged()) {
      chip->Damage();
      Record(FaultKind::kOverVoltage, number, access);
    }
    if (state.mismatched && !socket.mismatched) {
      Record(FaultKind::kLayoutMismatch, number, access);
    }
    if (state.conflicting && !socket.conflicting) {
      Record(FaultKind::kBusConflict, number, access);
    }
    if (state.under_voltage && !socket.under_voltage) {
      Record(FaultKind::kUnderVoltage, number, access);
    }
    socket.mismatched = state.mismatched;
    socket.conflicting = state.conflicting;
    socket.under_voltage = state.under_voltage;

    // A pulse ends when the program state does, and when the counter or the data change
    // under it; the new byte or data then gets a pulse of its own.
    if (socket.pulsing &&
        (!state.programs || socket.pulse_address != counter_ || socket.pulse_data != data_out_)) {
      EndPulse(number, socket, *chip, access, now);
    }
    if (state.programs && !socket.pulsing) {
      ++pulse_starts_;
      socket.pulsing = true;
      socket.pulse_address = counter_;
      socket.pulse_data = data_out_;
      socket.pulse_start_ns = now;
    }
    if (socket.pulsing) ++pulse_count_;
    if (state.drives) drivers_[static_cast<size_t>(driver_count_++)] = i;
  }
}

void SimCard::EndPulse(int number, Socket& socket, Chip& chip, Access& access, int64_t now) {
  socket.pulsing = false;
  BenchSocket* bench = socket.bench.get();
  if (bench != nullptr && bench->master()) {
    if (bench->TellMasterPulse()) {
      Record(FaultKind::kMasterProgrammed, number, access, Detail([&] {
               return Quoted(bench->file()->string()) + " is read-only, its bytes are kept";
             }));
    }
    return;
  }
  const uint8_t before = chip.Cell(socket.pulse_address);
  const int64_t length = now - socket.pulse_start_ns;
  const bool took = signal_mode_
                        ? chip.PulseFromSignal(socket.pulse_address, socket.pulse_data, length)
                        : chip.Pulse(socket.pulse_address, socket.pulse_data, length);
  if (!took || bench == nullptr || chip.Cell(socket.pulse_address) == before) return;
  if (signal_mode_) {
    if (bench->CellTookFromSignal(socket.pulse_address) != 0) {
      Record(FaultKind::kImageNotSaved, number, access);
    }
    return;
  }
  const bool was_written = bench->written();
  if (Status stored = bench->CellTook(socket.pulse_address); !stored) {
    Record(FaultKind::kImageNotSaved, number, access, stored.message());
  } else if (!was_written && bench->written() && written_listener_) {
    written_listener_(number);
  }
}

void SimCard::ReportLines(int64_t now) {
  const Lines lines = LinesOf(a_, b_);
  uint8_t data = 0xFF;
  if (lines.data_driven) {
    data = data_out_;
  } else {
    for (int i = 0; i < driver_count_; ++i) {
      const Chip& chip = *ChipOf(sockets_[static_cast<size_t>(drivers_[i])]);
      // The cells, not Output(): a fading chip's draws are left to the program's reads.
      data &= chip.damaged() ? chip.Output(counter_) : chip.Cell(counter_);
    }
  }
  data = WithStuckLines(data);
  const CardLines card{lines.vpp_switch ? lines.level : 50,
                       lines.vpp_switch,
                       (a_ & kVcc6Bit) != 0,
                       c_,
                       lines.oe_low,
                       lines.pgm_low,
                       lines.data_driven,
                       data,
                       counter_};
  lines_listener_(now, card);
}

void SimCard::Record(FaultKind kind, int socket, Access& access, std::string detail) {
  std::string_view part;
  if (socket >= 1 && socket <= kSockets) {
    if (const Chip* chip = ChipOf(sockets_[static_cast<size_t>(socket - 1)])) {
      part = chip->type().part;
    }
  }
  Fault fault{kind, socket, StartNs(access), access.write, access.port,      access.value, a_,
              b_,   c_,     counter_,        part,         std::move(detail)};
  FaultTally& tally = tallies_[static_cast<size_t>(kind)];
  ++tally.count;
  if (socket >= 1 && socket <= kSockets) tally.sockets |= static_cast<uint8_t>(1u << (socket - 1));
  if (!tally.first) tally.first = fault;
  if (listener_ && (!signal_mode_ || listener_safe_at_signal_)) listener_(fault);
  if (signal_mode_) {
    // Into the room kept for it, or counted only.
    if (faults_.size() < faults_.capacity()) faults_.push_back(std::move(fault));
    return;
  }
  if (faults_.size() >= kKeptFaults) return;
  faults_.push_back(std::move(fault));
  if (faults_.capacity() - faults_.size() < kSignalFaultRoom) {
    faults_.reserve(std::max(faults_.capacity() * 2, faults_.size() + kSignalFaultRoom));
  }
}

SimCard::Socket& SimCard::At(int socket) {
  if (socket < 1 || socket > kSockets) {
    throw std::out_of_range("no socket " + std::to_string(socket));
  }
  return sockets_[static_cast<size_t>(socket - 1)];
}

Chip* SimCard::ChipOf(Socket& socket) {
  if (socket.bench) return socket.bench->chip();
  return socket.chip ? &*socket.chip : nullptr;
}

void SimCard::Vacate(int number) {
  At(number) = Socket{};
}

void SimCard::Insert(int socket, Chip chip) {
  const Busy busy;
  Vacate(socket);
  Socket& s = At(socket);
  s.chip.emplace(std::move(chip));
  Access quiet = Quiet();
  Evaluate(quiet, quiet.start_ns);
}

void SimCard::Remove(int socket) {
  const Busy busy;
  Vacate(socket);
  Access quiet = Quiet();
  Evaluate(quiet, quiet.start_ns);
}

Chip* SimCard::ChipIn(int socket) {
  return ChipOf(At(socket));
}

void SimCard::InsertBenchChip(int socket, std::optional<std::filesystem::path> image,
                              int weak_percent, int fading_bits) {
  const Busy busy;
  Vacate(socket);
  Socket& s = At(socket);
  s.bench = std::make_unique<BenchSocket>(socket, std::move(image), weak_percent, fading_bits);
  Access quiet = Quiet();
  Evaluate(quiet, quiet.start_ns);
}

std::vector<std::pair<int, std::filesystem::path>> SimCard::WrittenImages() const {
  std::vector<std::pair<int, std::filesystem::path>> written;
  for (int i = 0; i < kSockets; ++i) {
    const BenchSocket* bench = sockets_[static_cast<size_t>(i)].bench.get();
    if (bench != nullptr && bench->written()) written.emplace_back(i + 1, *bench->file());
  }
  return written;
}

bool SimCard::HasFault(FaultKind kind) const {
  return FaultCount(kind) > 0;
}

bool SimCard::HasFault(FaultKind kind, int socket) const {
  return socket >= 1 && socket <= kSockets &&
         (tallies_[static_cast<size_t>(kind)].sockets & (1u << (socket - 1))) != 0;
}

int64_t SimCard::FaultCount(FaultKind kind) const {
  return tallies_[static_cast<size_t>(kind)].count;
}

std::vector<std::pair<FaultKind, FaultTally>> SimCard::Tallies() const {
  std::vector<std::pair<FaultKind, FaultTally>> kinds;
  for (size_t i = 0; i < tallies_.size(); ++i) {
    if (tallies_[i].count > 0) kinds.emplace_back(static_cast<FaultKind>(i), tallies_[i]);
  }
  return kinds;
}

void SimCard::ClearFaults() {
  const Busy busy;
  faults_.clear();
  tallies_ = {};
}

}  // namespace kavor::sim
