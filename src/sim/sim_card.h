// The simulated programmer card: its five ports at 390h, the three write-only latches, the
// 17-bit address counter, the data output latch and eight sockets, each empty or holding
// one chip. It routes the latch lines to the chips' pins, times program pulses on the clock
// and records the faults a wrong sequence, voltage or socket layout would cause.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/ports.h"
#include "sim/bench_socket.h"
#include "sim/chip.h"

namespace kavor::sim {

enum class FaultKind {
  kOverVoltage,          // programming voltage above the chip's rating (it is damaged)
  kUnderVoltage,         // a program state at a voltage below the rating (nothing programs)
  kLayoutMismatch,       // an enabled chip under a socket layout not made for it
  kBusConflict,          // the card drives the data lines while a chip drives them too
  kVppIdleEqualsSwitch,  // a latch A write left VppIdle equal to VppSwitch
  kBadPort,              // an access outside 390h to 398h or at an odd address
};

struct Fault {
  FaultKind kind;
  int socket;  // 1 to 8; 0 when no socket is concerned
  int64_t time_ns;
  uint16_t port;  // the access that caused it, and its value
  uint8_t value;
};

struct TraceEntry {
  int64_t time_ns;
  bool write;
  uint16_t port;
  uint8_t value;
  bool operator==(const TraceEntry&) const = default;
};

class SimCard : public Ports {
 public:
  static constexpr int kSockets = 8;
  static constexpr uint8_t kPresentAnswer = 0xFF;  // latch A's port when the card is there

  // Edges are timed on `clock`, which must outlive the card.
  explicit SimCard(Clock& clock);
  // Writes the bench images back.
  ~SimCard() override;
  SimCard(const SimCard&) = delete;
  SimCard& operator=(const SimCard&) = delete;

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  // At a signal the program ends at once: a latch takes the value and nothing else happens
  // (no chip is consulted, no trace kept, no fault recorded, no image written), so that
  // nothing allocates or locks. What the chips saw last stays as it was.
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
  // Makes the socket a bench socket (see BenchSocket): its chip follows the configured type,
  // resolved from the layout code and voltage level when the chip is first consulted (chip
  // enable low, programming voltage switched on); its image is `image` or memory.
  void InsertBenchChip(int socket, std::optional<std::filesystem::path> image);
  // Writes every programmed bench chip back to its image; also done whenever the 6 V supply
  // is switched off, at the end of every programming operation. False when a file failed.
  bool Flush();
  // What went wrong with bench image files, socket by socket.
  std::vector<std::string> image_errors() const;

  const std::vector<Fault>& faults() const { return faults_; }
  bool HasFault(FaultKind kind) const;
  bool HasFault(FaultKind kind, int socket) const;
  void ClearFaults() { faults_.clear(); }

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

  Socket& At(int socket);
  // Empties a socket; a bench socket's programmed chip is written back first.
  void Vacate(Socket& socket);
  Chip* ChipOf(Socket& socket);
  uint8_t Read(uint16_t port);
  void WriteLatchA(uint8_t value);
  // Works out every chip's state after a change of the lines, records the faults it enters,
  // ends and starts program pulses, and caches which chips drive the data lines.
  void Evaluate(uint16_t port, uint8_t value);
  // A bench socket takes a chip of `type_index` (0: no type is configured; it keeps its chip).
  void FollowType(Socket& socket, int type_index, int64_t now);
  void EndPulse(Socket& socket, Chip& chip, int64_t now);
  void Record(FaultKind kind, int socket, int64_t now, uint16_t port, uint8_t value);
  uint8_t DataLines() const;

  Clock& clock_;
  bool present_ = true;
  uint8_t stuck_mask_ = 0;  // the stuck data lines, and their levels
  uint8_t stuck_levels_ = 0;
  uint8_t a_, b_, c_;
  uint8_t data_out_ = 0xFF;
  int32_t counter_ = 0;
  std::array<Socket, kSockets> sockets_;
  std::array<const Chip*, kSockets> drivers_{};
  int driver_count_ = 0;
  int pulse_count_ = 0;
  std::vector<Fault> faults_;
  bool trace_on_ = false;
  std::vector<TraceEntry> trace_;
};

}  // namespace kavor::sim
