/*
 * Passes port accesses on to another Ports and writes each one down as a line of text. Lines
 * gather in a buffer that Flush appends to the file when space runs short, on a write from a
 * signal, and at destruction. In and Out keep an EndSignalHold for the whole access, because
 * OutFromSignal uses the same buffer and file position.
 */
#include "sim/port_log.h"

#include <cerrno>
#include <span>
#include <string_view>
#include <utility>

#include "system/end_signals.h"
#include "system/path_text.h"

namespace kavor::sim {

Result<std::unique_ptr<PortLog>> PortLog::Open(const std::filesystem::path& path, Ports& ports) {
  Result<ByteFile> file = ByteFile::Create(path.string());
  if (!file) {
    const int error = file.failure().error_number;
    if (error == ENOTSUP) {
      return Failure{"--port-log: " + Quoted(path.string()) + " is not a regular file", error};
    }
    return Failure::FromErrno("--port-log: cannot write " + Quoted(path.string()), error);
  }
  return std::unique_ptr<PortLog>(new PortLog(std::move(*file), ports));
}

PortLog::~PortLog() {
  Flush();
}

uint8_t PortLog::In(uint16_t port) {
  const EndSignalHold hold;
  const uint8_t value = ports_.In(port);
  // A read is logged after the access, since its value is known only then; writes are logged
  // before.
  Add(false, port, value);
  return value;
}

void PortLog::Out(uint16_t port, uint8_t value) {
  const EndSignalHold hold;
  Add(true, port, value);
  ports_.Out(port, value);
}

void PortLog::OutFromSignal(uint16_t port, uint8_t value) noexcept {
  Add(true, port, value);
  // Written out before the port access, so the file already has the line when the access runs.
  Flush();
  ports_.OutFromSignal(port, value);
}

void PortLog::Add(bool write, uint16_t port, uint8_t value) noexcept {
  // kLineMax must cover the longest line, 12 characters: "out ", four port digits, a space, two
  // value digits and the line end.
  if (buffer_.size() - length_ < kLineMax) Flush();
  constexpr char kDigits[] = "0123456789ABCDEF";
  char* line = buffer_.data() + length_;
  size_t n = 0;
  for (const char ch : std::string_view(write ? "out " : "in ")) line[n++] = ch;
  for (int shift = port > 0xFFF ? 12 : 8; shift >= 0; shift -= 4) {
    line[n++] = kDigits[(port >> shift) & 0xF];
  }
  line[n++] = ' ';
  line[n++] = kDigits[value >> 4];
  line[n++] = kDigits[value & 0xF];
  line[n++] = '\n';
  // The line counts once it is whole: a signal path that broke into its making (a crash)
  // makes its own over it.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  length_ += n;
}

void PortLog::Flush() noexcept {
  if (length_ == 0) return;
  const auto bytes = std::as_bytes(std::span(buffer_.data(), length_));
  const std::span<const uint8_t> lines(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       bytes.size());
  // The position moves on only after a successful write. The buffer is emptied either way, so
  // lines that failed are dropped and the next batch takes their place.
  if (file_.WriteAtFromSignal(written_, lines) == 0) written_ += static_cast<int64_t>(length_);
  length_ = 0;
}

}  // namespace kavor::sim
