/*
 * Serves queued key bytes first in, first out, an extended key taking two reads.
 */
#include "testing/scripted_console.h"

namespace kavor {

void ScriptedConsole::Type(std::string_view keys) {
  for (char c : keys) keys_.push_back(static_cast<uint8_t>(c));
}

void ScriptedConsole::ExtendedKey(uint8_t scan_code) {
  keys_.push_back(0);
  keys_.push_back(scan_code);
}

uint8_t ScriptedConsole::ReadKey() {
  // Runs before the empty check, so a key the hook queues can still serve this read.
  if (on_key_read_) on_key_read_();
  if (keys_.empty()) throw ScriptEnd();
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace kavor
