// The simulated programmer card: its five ports at 390h, the three write-only latches, the
// 17-bit address counter, the data output latch and eight sockets, each empty or holding
// one chip. It routes the latch lines to the chips' pins, times every access on a bus of
// 1 us I/O cycles, times program pulses and data settling on the clock, and records the
// faults a wrong sequence, voltage, socket layout or wait would cause.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hardware/clock.h"
#include "hardware/ports.h"
#include "sim/bench_socket.h"
#include "sim/chip.h"
#include "system/end_signals.h"

namespace kavor::sim {

enum class FaultKind {
  kOverVoltage,       // programming voltage above the chip's rating (it is damaged)
  kUnderVoltage,      // a program state at a voltage below the rating (nothing programs)
  kLayoutMismatch,    // an enabled chip under a socket layout not made for it
  kBusConflict,       // the card drives the data lines while a chip drives them too
  kChipContention,    // two enabled chips drive different bytes
  kVppConflict,       // VppSwitch and VppIdle both set
  kUnsettledRead,     // DataInPort read before the driving chip's data was valid
  kBadPort,           // an access outside 390h to 398h or at an odd address
  kImageUnreadable,   // a broken chip image (unreadable, or not writable by this user when
                      // it has write bits): the socket is empty
  kImageNotSaved,     // a programmed byte could not be written into its image
  kMasterProgrammed,  // a program pulse on a master (an image without write bits)
};

// The number of kinds, counted from the last one: kMasterProgrammed must stay last.
inline constexpr size_t kFaultKinds = static_cast<size_t>(FaultKind::kMasterProgrammed) + 1;

struct Fault {
  FaultKind kind;
  int socket;       // 1 to 8; 0 when no socket is concerned
  int64_t time_ns;  // bus time, from the card's start
  bool write;       // the access that caused it, and its value
  uint16_t port;
  uint8_t value;
  uint8_t latch_a, latch_b, latch_c;  // the latches after the access
  int32_t counter;
  std::string_view part;  // the chip in the socket, if any
  std::string detail;     // what failed, for image faults (none when recorded at a signal)
};

// The card's lines at a moment, as a logic analyser on the card would see them.
struct CardLines {
  int vpp_tenths_v;      // the programming voltage on the Vpp lines (the read level, 5 V, when off)
  bool vpp_switch;       // VppSwitch: the programming voltage onto the sockets
  bool vcc6;             // the 6 V supply
  uint8_t chip_enables;  // latch C: bit n low enables socket n + 1
  bool oe_low, pgm_low, data_driven;
  uint8_t data;  // the data lines: the card's byte, the driving chips' (a 0 wins), or FFh
  int32_t counter;
};

struct TraceEntry {
  int64_t time_ns;  // bus time
  bool write;
  uint16_t port;
  uint8_t value;
  bool operator==(const TraceEntry&) const = default;
};

// How often each kind of fault happened, where, and when first.
struct FaultTally {
  int64_t count = 0;
  uint8_t sockets = 0;  // bit n: socket n + 1
  std::optional<Fault> first;
};

class SimCard : public Ports {
 public:
  static constexpr int kSockets = 8;
  // The faults kept for inspection; more are counted in the tallies only.
  static constexpr size_t kKeptFaults = 4096;
  // Room kept for the faults of the signal path's idle writes, which cannot allocate: each
  // of three writes may find every socket in a new fault state.
  static constexpr size_t kSignalFaultRoom = 3 * kSockets * 4;

  // Accesses are timed on `clock`, which must outlive the card.
  explicit SimCard(Clock& clock);
  ~SimCard() override;
  SimCard(const SimCard&) = delete;
  SimCard& operator=(const SimCard&) = delete;

  // Every access holds the end signals that are sent meanwhile (system/end_signals.h), so
  // that the signal path's idle writes never break into one.
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  // The write of the signal path, modelled as Out models it (the chips' pins, the faults, a
  // pulse in progress ended and its byte written into the image as it took), with nothing
  // allocated or locked: the faults go to the tallies and to room kept for them (without
  // the particulars of an image fault), the fault listener is called only when it is safe
  // there, a bench socket is not taken afresh, and neither the trace, the lines nor the
  // written listener hear of it. Should a crash have broken into an access of the card, the
  // latch only takes the value (what the chips saw last stays as it was).
  void OutFromSignal(uint16_t port, uint8_t value) noexcept override;

  // An absent card reads 6Fh on every port and ignores every write.
  void SetPresent(bool present) { present_ = present; }

  // A data line of the card stuck high or low: the data port reads bit `bit` (0 to 7) of the
  // lines at that level, whoever drives them. Another bit throws std::out_of_range.
  void StickDataLine(int bit, bool high);

  // Sockets are numbered 1 to 8; another number throws std::out_of_range.
  void Insert(int socket, Chip chip);
  void Remove(int socket);
  // The chip in a socket, or null when it is empty (a bench socket: before its first use).
  Chip* ChipIn(int socket);
  // Makes the socket a bench socket (see BenchSocket) on `image`, or on memory for the run;
  // its chips get `weak_percent` weak bytes.
  void InsertBenchChip(int socket, std::optional<std::filesystem::path> image, int weak_percent = 0,
                       int fading_bits = 0);
  // The bench sockets whose image file had a byte written in this run, and their images.
  std::vector<std::pair<int, std::filesystem::path>> WrittenImages() const;

  const std::vector<Fault>& faults() const { return faults_; }
  bool HasFault(FaultKind kind) const;
  bool HasFault(FaultKind kind, int socket) const;
  int64_t FaultCount(FaultKind kind) const;
  // Every kind that happened, in the order of FaultKind.
  std::vector<std::pair<FaultKind, FaultTally>> Tallies() const;
  void ClearFaults();
  // Called with every fault as it is recorded; at a signal too (OutFromSignal) when
  // `safe_at_signal`: the listener is async-signal-safe and allocates nothing.
  void SetFaultListener(std::function<void(const Fault&)> listener, bool safe_at_signal = false) {
    const Busy busy;
    listener_ = std::move(listener);
    listener_safe_at_signal_ = safe_at_signal;
  }
  // Each kind that happened with its tally, and each bench socket whose image file had a
  // byte written with the image, in order; nothing allocated.
  template <typename Visit>
  void ForEachTally(Visit visit) const {
    for (size_t i = 0; i < tallies_.size(); ++i) {
      if (tallies_[i].count > 0) visit(static_cast<FaultKind>(i), tallies_[i]);
    }
  }
  template <typename Visit>
  void ForEachWrittenImage(Visit visit) const {
    for (int i = 0; i < kSockets; ++i) {
      const BenchSocket* bench = sockets_[static_cast<size_t>(i)].bench.get();
      if (bench != nullptr && bench->written()) visit(i + 1, *bench->file());
    }
  }
  // Whether an access of the card may be under way (a signal handler then must not model
  // one): some work that holds the end signals is, this card's or another's.
  bool busy() const { return EndSignalsHeld(); }
  // How many program pulses began, on any socket.
  int64_t pulse_starts() const { return pulse_starts_; }

  // Called when a bench socket's image file gets its first written byte of the run.
  void SetWrittenListener(std::function<void(int socket)> listener) {
    written_listener_ = std::move(listener);
  }
  // Called with the card's lines, and the bus time they hold from, after every access that
  // may change them (the lines of an idle moment may repeat); none while null.
  void SetLinesListener(std::function<void(int64_t time_ns, const CardLines&)> listener) {
    lines_listener_ = std::move(listener);
  }

  // The trace of port accesses; off by default, and free while off.
  void SetTrace(bool on) { trace_on_ = on; }
  const std::vector<TraceEntry>& trace() const { return trace_; }
  void ClearTrace() { trace_.clear(); }

  int32_t counter() const { return counter_; }
  uint8_t latch_a() const { return a_; }
  uint8_t latch_b() const { return b_; }
  uint8_t latch_c() const { return c_; }
  uint8_t data_out() const { return data_out_; }

 private:
  struct Socket {
    std::optional<Chip> chip;
    std::unique_ptr<BenchSocket> bench;
    ChipPins pins{};
    int64_t ce_low_at = 0;  // when its chip enable, and its output enable, last went low
    int64_t oe_low_at = 0;
    // States whose entry is a fault, remembered so that each entry is recorded once.
    bool mismatched = false;
    bool conflicting = false;
    bool under_voltage = false;
    // The pulse in progress: the byte and data it goes to, and when it started.
    bool pulsing = false;
    int32_t pulse_address = 0;
    uint8_t pulse_data = 0;
    int64_t pulse_start_ns = 0;
  };
  // The access being handled: where it is, how many came before it, and when it began on
  // the bus (worked out only when something depends on it: the clock costs time to read).
  struct Access {
    bool write;
    uint16_t port;
    uint8_t value;
    int64_t index;
    int64_t start_ns = -1;
  };

  // An access of the card under way: the sent end signals wait for its end.
  using Busy = EndSignalHold;

  // The write, by Out and by OutFromSignal (in signal mode).
  void Write(uint16_t port, uint8_t value);
  Socket& At(int socket);
  void Vacate(int socket);
  Chip* ChipOf(Socket& socket);
  // The next access; it begins on the bus when the clock says, plus an I/O cycle for every
  // access before it.
  Access Begin(bool write, uint16_t port, uint8_t value);
  int64_t StartNs(Access& access);
  // The earliest it can have begun, from the clock's last reading; no cost.
  int64_t EarliestStartNs(const Access& access) const;
  // A moment that is no bus access (a chip inserted, the images flushed).
  Access Quiet();
  // `data` with each data line stuck on the card at its level.
  uint8_t WithStuckLines(uint8_t data) const;
  uint8_t ReadDataLines(Access& access);
  void WriteLatchA(Access& access);
  // Works out every chip's state after a change of the lines that takes hold at `now`,
  // records the faults it enters, ends and starts program pulses, and caches which chips
  // drive the data lines.
  void Evaluate(Access& access, int64_t now);
  // Ends a socket's pulse: its byte gets the time; a byte that took goes into a bench
  // socket's image, and a master's cells do not change.
  void EndPulse(int number, Socket& socket, Chip& chip, Access& access, int64_t now);
  // The lines as they are from `now` on, to the listener.
  void ReportLines(int64_t now);
  void Record(FaultKind kind, int socket, Access& access, std::string detail = {});
  // The particulars of an image fault, unless they cannot be made (at a signal).
  template <typename Make>
  std::string Detail(Make make) {
    return signal_mode_ ? std::string() : make();
  }

  Clock& clock_;
  bool present_ = true;
  uint8_t stuck_mask_ = 0;  // the stuck data lines, and their levels
  uint8_t stuck_levels_ = 0;
  uint8_t a_, b_, c_;
  uint8_t data_out_ = 0xFF;
  int32_t counter_ = 0;
  int64_t accesses_ = 0;
  int64_t last_clock_ns_ = 0;
  int64_t address_valid_at_ = 0;  // when the address lines last settled
  std::array<Socket, kSockets> sockets_;
  std::array<int, kSockets> drivers_{};  // socket indexes of the chips driving the lines
  int driver_count_ = 0;
  int pulse_count_ = 0;
  bool contending_ = false;
  std::vector<Fault> faults_;
  std::array<FaultTally, kFaultKinds> tallies_{};
  std::function<void(const Fault&)> listener_;
  std::function<void(int)> written_listener_;
  std::function<void(int64_t, const CardLines&)> lines_listener_;
  bool listener_safe_at_signal_ = false;
  bool trace_on_ = false;
  std::vector<TraceEntry> trace_;
  bool signal_mode_ = false;  // the write is the signal path's: nothing may allocate
  int64_t pulse_starts_ = 0;
};

}  // namespace kavor::sim
