// The console as the programs see it: the screen model plus the keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/key_decoder.h"
#include "terminal/screen.h"

namespace kavor {

class Console {
 public:
  static constexpr uint8_t kEnter = 13;
  static constexpr uint8_t kEscape = 27;
  static constexpr uint8_t kBackspace = 8;
  // The line entry keeps at most this many characters unless told otherwise, as the DOS
  // line input did.
  static constexpr size_t kMaxLine = 127;

  virtual ~Console() = default;

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }

  // One key without echo. A key without a character code arrives as 0, and its PC scan
  // code on the next call.
  virtual uint8_t ReadKey() = 0;
  // Whether a key is waiting.
  virtual bool KeyPressed() = 0;

  // One line with echo and backspace editing, ended by Enter, whose echo is a line end.
  // Keys without a character code, and characters beyond the line's room (`room`
  // characters), are dropped.
  std::string ReadLine(size_t room = kMaxLine);

  // A typed text in the character set the keys came in (typed_text.h), as a file name goes
  // to the system; none where that set lacks one of its characters.
  std::optional<std::string> InKeysCharset(std::string_view typed) const;

 protected:
  Screen screen_;
  InputCharset charset_ = InputCharset::Utf8();  // the keys' character set
};

}  // namespace kavor
