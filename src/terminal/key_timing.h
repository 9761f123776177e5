// The key decoder on a clock: the bytes of one key arrive together, so a key begun and not
// complete when the escape delay has passed since the last byte is given up (an Esc alone is
// then the Esc key, a sequence or a character begun is dropped). The delay is the terminal's
// setting, ESCDELAY in milliseconds as ncurses takes it, so that a slow link (ssh) can have
// a longer one. Pure: the caller says what time it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "terminal/key_decoder.h"

namespace kavor {

// The escape delay when ESCDELAY is not set, or is not a whole number of milliseconds from
// 0 to kMaxEscapeDelayMs.
inline constexpr int kDefaultEscapeDelayMs = 50;
inline constexpr int kMaxEscapeDelayMs = 10000;

// The escape delay ESCDELAY's value gives (null when it is not set).
int EscapeDelayMs(const char* escdelay);

class TimedKeyDecoder {
 public:
  TimedKeyDecoder(const InputCharset& charset, int delay_ms)
      : decoder_(charset), delay_ms_(delay_ms) {}

  // Takes bytes that arrived at `now_ms`; the keys they complete are appended to `keys`.
  void Feed(const uint8_t* bytes, size_t count, int64_t now_ms, std::deque<uint8_t>& keys);
  // When the key begun is given up, or nothing when none is begun.
  std::optional<int64_t> Deadline() const;
  // Gives up the key begun once its deadline has come (Flush); whether it did.
  bool Expire(int64_t now_ms, std::deque<uint8_t>& keys);

 private:
  KeyDecoder decoder_;
  int delay_ms_;
  int64_t deadline_ms_ = 0;
};

}  // namespace kavor
