#include "sim/sim_card.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "card/registers.h"

namespace kavor::sim {

namespace {

constexpr uint16_t kDataIn = kCardBase + kDataInOffset;
constexpr uint16_t kDataOut = kCardBase + kDataOutOffset;
constexpr uint16_t kControlA = kCardBase + kControlAOffset;
constexpr uint16_t kControlB = kCardBase + kControlBOffset;
constexpr uint16_t kControlC = kCardBase + kControlCOffset;
constexpr int32_t kCounterMask = 0x1FFFF;  // 17 bits

// The SocketLayout code that wires the socket for each type, by TypeIndex: one code per
// size, and two for the 128 KiB types (27100 takes 8, 27101 takes 7).
constexpr std::array<int, kTypeCount> kLayoutCodes{1, 1, 2, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 8, 7};

int LayoutCodeOf(const EpromType& type) {
  return kLayoutCodes[type.index - 1];
}

// The card's lines, as latches A and B set them.
struct Lines {
  int layout;
  int level;  // programming voltage, tenths of a volt
  bool vpp_switch;
  bool pgm_low;
  bool oe_low;
  bool data_driven;
};

Lines LinesOf(uint8_t a, uint8_t b) {
  const ProgramVoltage level = (a & kVpp25Select)   ? ProgramVoltage::k25V
                               : (a & kVpp21Select) ? ProgramVoltage::k21V
                                                    : ProgramVoltage::k12V5;
  return {b & kSocketLayoutMask,   static_cast<int>(level),  (a & kVppSwitch) != 0,
          (a & kProgramLine) == 0, (b & kOutputEnable) == 0, (b & kDataDrive) == 0};
}

// The levels on a chip's pins. The 2732 and 27512 share one OE/Vpp pin: the card puts the
// programming voltage on it only while ProgramLine is low, and otherwise OutputEnable.
// Without the voltage switched on, the Vpp pin is at the read level whatever VppIdle says.
ChipPins PinsOf(const EpromType& type, bool ce_low, const Lines& lines) {
  if (type.family == ProgramFamily::k2732 || type.family == ProgramFamily::k27512) {
    const bool vpp = lines.vpp_switch && lines.pgm_low;
    return {ce_low, !vpp && lines.oe_low, lines.pgm_low, vpp};
  }
  return {ce_low, lines.oe_low, lines.pgm_low, lines.vpp_switch};
}

// The type a bench socket holds under a layout code and voltage level; 0 when no type is
// configured so.
int BenchTypeFor(const Lines& lines) {
  for (const EpromType& type : TypeCatalogue()) {
    if (LayoutCodeOf(type) == lines.layout && static_cast<int>(type.voltage) == lines.level) {
      return type.index;
    }
  }
  return 0;
}

// What a chip does under the card's lines, and which faults its state amounts to.
struct ChipState {
  bool mismatched = false;    // enabled under a layout not made for it
  bool over_voltage = false;  // the programming voltage on its Vpp pin above its rating
  bool drives = false;
  bool conflicting = false;    // it drives while the card drives
  bool programs = false;       // pulse time goes to the byte at the counter
  bool under_voltage = false;  // the program state, but at a voltage below its rating
};

ChipState StateOf(const Chip& chip, bool ce_low, const Lines& lines) {
  const EpromType& type = chip.type();
  ChipState state;
  if (lines.layout != LayoutCodeOf(type)) {
    state.mismatched = ce_low;
    return state;  // the socket is not wired for it: it sees nothing
  }
  const ChipPins pins = PinsOf(type, ce_low, lines);
  const int rating = static_cast<int>(type.voltage);
  state.over_voltage = pins.vpp_on && lines.level > rating;
  const ChipMode mode = chip.ModeFor(pins);
  state.drives = mode == ChipMode::kDrive;
  state.conflicting = state.drives && lines.data_driven;
  // A program state needs the data on the lines; the level decides whether it programs.
  const bool program_state = mode == ChipMode::kProgram && lines.data_driven;
  state.programs = program_state && lines.level == rating && !chip.damaged();
  state.under_voltage = program_state && lines.level < rating;
  return state;
}

bool IsCardPort(uint16_t port) {
  return port >= kDataIn && port <= kControlC && (port & 1) == 0;
}

bool VppIdleEqualsSwitch(uint8_t a) {
  return ((a & kVppIdle) != 0) == ((a & kVppSwitch) != 0);
}

}  // namespace

SimCard::SimCard(Clock& clock) : clock_(clock), a_(kIdleA), b_(kIdleB), c_(kIdleC) {}

SimCard::~SimCard() {
  Flush();
}

uint8_t SimCard::In(uint16_t port) {
  const uint8_t value = Read(port);
  if (trace_on_) trace_.push_back({clock_.NowNs(), false, port, value});
  return value;
}

uint8_t SimCard::Read(uint16_t port) {
  if (port == kDataIn && present_) {
    return static_cast<uint8_t>((DataLines() & ~stuck_mask_) | stuck_levels_);
  }
  if (!IsCardPort(port)) {
    Record(FaultKind::kBadPort, 0, clock_.NowNs(), port, 0xFF);
    return 0xFF;
  }
  if (!present_) return kNoCardAnswer;
  // The latches are write-only; latch A's port answers the presence test.
  return port == kControlA ? kPresentAnswer : 0xFF;
}

void SimCard::StickDataLine(int bit, bool high) {
  if (bit < 0 || bit > 7) throw std::out_of_range("no data line " + std::to_string(bit));
  const auto line = static_cast<uint8_t>(1u << bit);
  stuck_mask_ |= line;
  stuck_levels_ = static_cast<uint8_t>(high ? stuck_levels_ | line : stuck_levels_ & ~line);
}

void SimCard::Out(uint16_t port, uint8_t value) {
  if (trace_on_) trace_.push_back({clock_.NowNs(), true, port, value});
  if (!IsCardPort(port)) {
    Record(FaultKind::kBadPort, 0, clock_.NowNs(), port, value);
    return;
  }
  if (!present_) return;
  switch (port) {
    case kControlA:
      WriteLatchA(value);
      break;
    case kControlB:
      b_ = value;
      Evaluate(port, value);
      break;
    case kControlC:
      c_ = value;
      Evaluate(port, value);
      break;
    case kDataOut:
      data_out_ = value;
      // New data ends a pulse on the old data; otherwise nothing depends on it.
      if (pulse_count_ > 0) Evaluate(port, value);
      break;
    default:
      break;  // DataInPort cannot be written
  }
}

void SimCard::OutFromSignal(uint16_t port, uint8_t value) noexcept {
  if (!present_) return;
  if (port == kControlA) a_ = value;
  if (port == kControlB) b_ = value;
  if (port == kControlC) c_ = value;
}

void SimCard::WriteLatchA(uint8_t value) {
  const uint8_t old = a_;
  a_ = value;
  // A clock edge in the same write that releases the reset finds the counter still held.
  if (value & kCounterReset) {
    counter_ = 0;
  } else if ((old & kCounterReset) == 0 && ((old & ~value) & kCounterClock)) {
    counter_ = (counter_ + 1) & kCounterMask;
  }
  // Only the counter clock moved and no pulse runs: no chip sees a change.
  if (((old ^ value) & ~kCounterClock) == 0 && pulse_count_ == 0) return;
  Evaluate(kControlA, value);
  if (VppIdleEqualsSwitch(value) && !VppIdleEqualsSwitch(old)) {
    Record(FaultKind::kVppIdleEqualsSwitch, 0, clock_.NowNs(), kControlA, value);
  }
  // The 6 V supply goes off at the end of every programming operation.
  if ((old & ~value) & kVcc6Switch) Flush();
}

void SimCard::Evaluate(uint16_t port, uint8_t value) {
  const int64_t now = clock_.NowNs();
  const Lines lines = LinesOf(a_, b_);
  driver_count_ = 0;
  pulse_count_ = 0;
  for (int i = 0; i < kSockets; ++i) {
    Socket& socket = sockets_[i];
    const int number = i + 1;
    const bool ce_low = (c_ & (1u << i)) == 0;
    if (socket.bench && (ce_low || lines.vpp_switch)) FollowType(socket, BenchTypeFor(lines), now);
    Chip* chip = ChipOf(socket);
    const ChipState state = chip != nullptr ? StateOf(*chip, ce_low, lines) : ChipState{};
    if (state.over_voltage && !chip->damaged()) {
      chip->Damage();
      Record(FaultKind::kOverVoltage, number, now, port, value);
    }
    if (state.mismatched && !socket.mismatched) {
      Record(FaultKind::kLayoutMismatch, number, now, port, value);
    }
    if (state.conflicting && !socket.conflicting) {
      Record(FaultKind::kBusConflict, number, now, port, value);
    }
    if (state.under_voltage && !socket.under_voltage) {
      Record(FaultKind::kUnderVoltage, number, now, port, value);
    }
    socket.mismatched = state.mismatched;
    socket.conflicting = state.conflicting;
    socket.under_voltage = state.under_voltage;

    // A pulse ends when the program state does, and when the counter or the data change
    // under it; the new byte or data then gets a pulse of its own.
    if (socket.pulsing &&
        (!state.programs || socket.pulse_address != counter_ || socket.pulse_data != data_out_)) {
      EndPulse(socket, *chip, now);
    }
    if (state.programs && !socket.pulsing) {
      socket.pulsing = true;
      socket.pulse_address = counter_;
      socket.pulse_data = data_out_;
      socket.pulse_start_ns = now;
    }
    if (socket.pulsing) ++pulse_count_;
    if (state.drives) drivers_[driver_count_++] = chip;
  }
}

void SimCard::FollowType(Socket& socket, int type_index, int64_t now) {
  Chip* held = socket.bench->chip();
  if (type_index == 0 || (held != nullptr && held->type().index == type_index)) return;
  if (socket.pulsing) EndPulse(socket, *held, now);
  socket.bench->Follow(type_index);
}

void SimCard::EndPulse(Socket& socket, Chip& chip, int64_t now) {
  socket.pulsing = false;
  const bool took =
      chip.Pulse(socket.pulse_address, socket.pulse_data, now - socket.pulse_start_ns);
  if (took && socket.bench) socket.bench->MarkProgrammed();
}

uint8_t SimCard::DataLines() const {
  if ((b_ & kDataDrive) == 0) return data_out_;
  // Open lines read high; of several chips driving, a 0 bit wins.
  uint8_t value = 0xFF;
  for (int i = 0; i < driver_count_; ++i) value &= drivers_[i]->Output(counter_);
  return value;
}

void SimCard::Record(FaultKind kind, int socket, int64_t now, uint16_t port, uint8_t value) {
  faults_.push_back({kind, socket, now, port, value});
}

SimCard::Socket& SimCard::At(int socket) {
  if (socket < 1 || socket > kSockets) {
    throw std::out_of_range("no socket " + std::to_string(socket));
  }
  return sockets_[socket - 1];
}

Chip* SimCard::ChipOf(Socket& socket) {
  if (socket.bench) return socket.bench->chip();
  return socket.chip ? &*socket.chip : nullptr;
}

void SimCard::Vacate(Socket& socket) {
  if (socket.bench) socket.bench->Store();
  socket = Socket{};
}

void SimCard::Insert(int socket, Chip chip) {
  Socket& s = At(socket);
  Vacate(s);
  s.chip.emplace(std::move(chip));
  Evaluate(0, 0);
}

void SimCard::Remove(int socket) {
  Vacate(At(socket));
  Evaluate(0, 0);
}

Chip* SimCard::ChipIn(int socket) {
  return ChipOf(At(socket));
}

void SimCard::InsertBenchChip(int socket, std::optional<std::filesystem::path> image) {
  Socket& s = At(socket);
  Vacate(s);
  s.bench = std::make_unique<BenchSocket>(std::move(image));
  Evaluate(0, 0);
}

bool SimCard::Flush() {
  bool ok = true;
  for (Socket& socket : sockets_) {
    if (socket.bench && !socket.bench->Store()) ok = false;
  }
  return ok;
}

std::vector<std::string> SimCard::image_errors() const {
  std::vector<std::string> errors;
  for (const Socket& socket : sockets_) {
    if (!socket.bench) continue;
    errors.insert(errors.end(), socket.bench->errors().begin(), socket.bench->errors().end());
  }
  return errors;
}

bool SimCard::HasFault(FaultKind kind) const {
  return std::any_of(faults_.begin(), faults_.end(),
                     [kind](const Fault& f) { return f.kind == kind; });
}

bool SimCard::HasFault(FaultKind kind, int socket) const {
  return std::any_of(faults_.begin(), faults_.end(), [kind, socket](const Fault& f) {
    return f.kind == kind && f.socket == socket;
  });
}

}  // namespace kavor::sim
