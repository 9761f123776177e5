/*
 * Feeding bytes moves a single deadline forward, which counts only while the decoder has a key
 * begun, so Deadline and Expire both ask the decoder first.
 */
#include "terminal/key_timing.h"

#include "system/whole_number.h"

namespace kavor {

int EscapeDelayMs(const char* escdelay) {
  if (escdelay == nullptr) return kDefaultEscapeDelayMs;
  return WholeNumberUpTo(escdelay, kMaxEscapeDelayMs).value_or(kDefaultEscapeDelayMs);
}

void TimedKeyDecoder::Feed(const uint8_t* bytes, size_t count, int64_t now_ms,
                           std::deque<uint8_t>& keys) {
  for (size_t i = 0; i < count; ++i) decoder_.Feed(bytes[i], keys);
  deadline_ms_ = now_ms + delay_ms_;
}

std::optional<int64_t> TimedKeyDecoder::Deadline() const {
  if (!decoder_.Pending()) return std::nullopt;
  return deadline_ms_;
}

bool TimedKeyDecoder::Expire(int64_t now_ms, std::deque<uint8_t>& keys) {
  // The deadline itself already counts as passed: bytes fed at 1000 with a delay of 50 are given
  // up at 1050.
  if (!decoder_.Pending() || now_ms < deadline_ms_) return false;
  decoder_.Flush(keys);
  return true;
}

}  // namespace kavor
