/*
 * Feeds a program scripted keys: ReadKey drains the queue, then turns waiting answers into keys
 * one at a time, and throws ScriptEnd when both are used up.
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

void ScriptedConsole::TypeWhenWaiting(std::string_view keys, std::function<void()> first) {
  answers_.push_back({std::string(keys), std::move(first)});
}

size_t ScriptedConsole::KeysLeft() const {
  size_t left = keys_.size();
  for (const Answer& answer : answers_) left += answer.keys.size();
  return left;
}

bool ScriptedConsole::KeyPressed() {
  if (on_poll_) on_poll_();
  return !keys_.empty();
}

uint8_t ScriptedConsole::ReadKey() {
  if (on_key_read_) on_key_read_();
  // Loops because an answer may hold no keys. Keys that `first` queues come before the answer's
  // own.
  while (keys_.empty() && !answers_.empty()) {
    const Answer answer = std::move(answers_.front());
    answers_.pop_front();
    if (answer.first) answer.first();
    Type(answer.keys);
  }
  if (keys_.empty()) throw ScriptEnd();
  const uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace kavor
