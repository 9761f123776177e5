// The card's recorded faults in words, for the bench user: one summary line per kind at
// exit, and one log line per fault as it happens. Every text is made by hand into a buffer of
// the caller's (a Text), with nothing allocated, so that a signal handler can make it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/sim_card.h"

namespace kavor::sim {

// Text appended to a fixed buffer; what does not fit is cut off (full() then says so).
class Text {
 public:
  Text(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}

  Text& Add(std::string_view text) noexcept;
  Text& Add(char ch) noexcept { return Add(std::string_view(&ch, 1)); }
  Text& Decimal(int64_t value) noexcept;
  // `digits` hexadecimal digits at least, in capitals.
  Text& Hex(uint32_t value, int digits) noexcept;
  // Nanoseconds as seconds with six decimals: "1.041350 s".
  Text& Seconds(int64_t ns) noexcept;
  // The path in single quotes, as Quoted() has it.
  Text& Quoted(std::string_view path) noexcept { return Add('\'').Add(path).Add('\''); }

  std::string_view view() const { return {buffer_, length_}; }
  size_t size() const { return length_; }
  bool full() const { return cut_; }
  // Back to `length` characters (a line that did not fit is taken back whole).
  void Truncate(size_t length) noexcept {
    length_ = length;
    cut_ = false;
  }

 private:
  char* buffer_;
  size_t capacity_;
  size_t length_ = 0;
  bool cut_ = false;
};

// What a kind of fault is, in a few words.
std::string_view FaultText(FaultKind kind);

// One line per kind that happened, e.g. "card fault: a DataInPort read before the data
// settled: 12 times, socket 1, first at 0.002457 s (27101)"; none when nothing happened.
std::vector<std::string> FaultSummary(const SimCard& card);

// One line per bench socket whose image file was written in the run, e.g.
// "socket 2: written to 'chips/socket2.bin'".
std::vector<std::string> WrittenLines(const SimCard& card);

// One line for one fault: its bus time, the kind, the socket and chip, the port access
// and the latch values after it.
std::string FaultLogLine(const Fault& fault);

// The same texts into `out`, nothing allocated (async-signal-safe while no card access runs):
// the summary's lines and then the written images' lines, each after `prefix` and ended by a
// line end; whole lines only, as many as fit.
void AddEndReport(Text& out, std::string_view prefix, const SimCard& card) noexcept;
// The fault's log line, without a line end.
void AddFaultLogLine(Text& out, const Fault& fault) noexcept;

}  // namespace kavor::sim
