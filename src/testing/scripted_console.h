// Console for tests: the screen model, with keys taken from a queue. When the program asks
// for a key and the queue is empty, ScriptEnd unwinds it.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "platform/console.h"

namespace kavor {

struct ScriptEnd : std::runtime_error {
  ScriptEnd() : std::runtime_error("the key script has ended") {}
};

class ScriptedConsole : public Console {
 public:
  // Queues the characters of `keys` as key presses.
  void Type(std::string_view keys);
  void Key(uint8_t key) { keys_.push_back(key); }
  // A key without a character code: 0, then its scan code.
  void ExtendedKey(uint8_t scan_code);
  size_t KeysLeft() const { return keys_.size(); }
  // The key the next read takes; only while KeysLeft() is not 0.
  uint8_t NextKey() const { return keys_.front(); }

  // Runs before every key read, also the one that ends the script: a test can look at the
  // machine each time the program waits for the operator.
  void OnKeyRead(std::function<void()> hook) { on_key_read_ = std::move(hook); }

  uint8_t ReadKey() override;
  bool KeyPressed() override { return !keys_.empty(); }

 private:
  std::deque<uint8_t> keys_;
  std::function<void()> on_key_read_;
};

}  // namespace kavor
