// Turns the bytes a terminal sends into the key codes a PC keyboard delivered. Characters of
// the terminal's character set become their CP437 codes; the escape sequences the common
// terminals send for keys without a character (xterm and its kin, screen and tmux, the Linux
// console, rxvt) become 0 and the key's PC scan code; Alt with a letter or digit is 0 and its
// Alt scan code, as on the PC. Whatever stands for no PC key (an unknown sequence, an invalid
// byte sequence, a character CP437 lacks) is dropped whole, and the bytes after it are keys
// again. Pure: the terminal console feeds the bytes and says when the escape delay has passed.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kavor {

// How the terminal encodes characters: UTF-8, or one byte each (ASCII below 80h).
struct InputCharset {
  bool utf8 = true;
  // For a single-byte set: the character of each byte 80h to FFh, 0 where a byte is none.
  std::array<char32_t, 128> high{};

  static InputCharset Utf8() { return {}; }
  static InputCharset Latin1();
};

class KeyDecoder {
 public:
  explicit KeyDecoder(const InputCharset& charset) : charset_(charset) {}

  // Takes the next byte; the keys it completes are appended to `keys`.
  void Feed(uint8_t byte, std::deque<uint8_t>& keys);
  // Whether a key has begun and is not complete: an Esc, part of an escape sequence or of a
  // character. Its bytes come together, so once the escape delay has passed, Flush.
  bool Pending() const { return state_ != State::kGround; }
  // No further byte came in the escape delay: an Esc on its own is the Esc key; a sequence
  // or a character begun is dropped.
  void Flush(std::deque<uint8_t>& keys);

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunction, kUtf8 };

  void Ground(uint8_t byte, std::deque<uint8_t>& keys);
  void Character(char32_t ch, std::deque<uint8_t>& keys);
  void EndSequence(uint8_t final_byte, std::deque<uint8_t>& keys);
  void Reset();

  InputCharset charset_;
  State state_ = State::kGround;
  bool alt_ = false;         // an Esc came first: the key was pressed with Alt
  std::string parameters_;   // of an escape sequence begun
  bool unknown_ = false;     // the sequence begun cannot be a key
  char32_t code_point_ = 0;  // of a UTF-8 character begun
  int continuation_left_ = 0;
  uint8_t next_low_ = 0x80, next_high_ = 0xBF;  // the range of its next byte
};

// The keys that `bytes` give when the escape delay passes after the last of them.
std::vector<uint8_t> DecodeKeys(std::string_view bytes, const InputCharset& charset);

}  // namespace kavor
