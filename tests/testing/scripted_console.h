// Console for tests: the screen model, with keys taken from a queue. When the program asks
// for a key and the queue is empty, ScriptEnd unwinds it.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "terminal/console.h"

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
  // Keys typed only once the program waits for a key and none is left, as an operator
  // answers a prompt after watching a long run; until then no key is waiting. Each call is
  // one answer, given at one such wait, after `first` (what the operator does before
  // answering, such as changing chips).
  void TypeWhenWaiting(std::string_view keys, std::function<void()> first = {});
  // Called whenever the program asks whether a key is waiting, before the answer: a test
  // can look at the screen in the middle of a run, or type a key there.
  void OnKeyPoll(std::function<void()> poll) { on_poll_ = std::move(poll); }
  size_t KeysLeft() const;
  // The character set the keys are taken to come in (UTF-8 unless told).
  void UseCharset(const InputCharset& charset) { charset_ = charset; }
  // The key the next read takes; only while keys are queued (not answers waiting).
  uint8_t NextKey() const { return keys_.front(); }
  // Runs before every key read, also the one that ends the script: a test can look at the
  // machine each time the program waits for the operator.
  void OnKeyRead(std::function<void()> hook) { on_key_read_ = std::move(hook); }

  uint8_t ReadKey() override;
  bool KeyPressed() override;

 private:
  struct Answer {
    std::string keys;
    std::function<void()> first;
  };

  std::deque<uint8_t> keys_;
  std::deque<Answer> answers_;
  std::function<void()> on_poll_;
  std::function<void()> on_key_read_;
};

}  // namespace kavor
