// What a pass of the engine works on (its job) and what happened in it (its result). The
// type is the one the card is set up for (ApplyType): the card layer keeps it.
#pragma once

#include <cstdint>
#include <vector>

namespace kavor {

struct PassJob {
  int32_t first = 0;         // the range's first EPROM address
  int32_t last = 0;          // its last
  int32_t buffer_start = 0;  // the buffer address that goes with `first`
  int gang = 1;              // sockets 1 to `gang` are checked and programmed; a read is socket 1's
  int16_t speed = 1;         // a program pass's speed: 1 Normal, another value Fast
};

// How a read ended.
struct ReadResult {
  int32_t check_sum = 0;     // of the second reading of each byte read
  int32_t next_address = 0;  // the address after the last byte read
  bool completed = true;     // false: a stop ended it before the range's end
};

// One socket's check against the buffer or against the erased byte.
struct SocketResult {
  int socket = 0;            // its index, 0 to 7 (socket 1 is 0)
  bool checked = true;       // false: a stop cut it short, and its differences do not count
  int32_t differences = 0;   // the bytes read that differ
  int32_t next_address = 0;  // the address after the last byte read
};

// A gang's check: the sockets read, in order; when a stop ended it, the last one is the
// socket it cut short, and those after it were not read.
struct CheckResult {
  std::vector<SocketResult> sockets;
  bool all_ok = true;     // every socket checked had no difference
  bool completed = true;  // every socket was checked over the whole range
};

// How a program pass ended.
enum class ProgramEnd { kCompleted, kStopped, kByteFailed };

struct ProgramResult {
  ProgramEnd end = ProgramEnd::kCompleted;
  int32_t next_address = 0;      // the address after the last byte handled
  uint8_t last_byte = 0xFF;      // the buffer's byte for that last address
  int32_t bytes_programmed = 0;  // the bytes other than FFh that were pulsed
  int64_t trial_pulses = 0;      // the trial pulses they had, all together
};

}  // namespace kavor
