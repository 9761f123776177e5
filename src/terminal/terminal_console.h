// Console on a real terminal: ncursesw shows the screen model as it changes (CP437 as the
// locale's glyphs, the 16 PC colours, blink, bell); the keyboard is read raw and decoded
// into PC key codes by the terminal's own character set. The screen's updates never wait
// for the terminal (terminal_output.h): while it is behind, the model goes on changing and
// the terminal gets the newest screen once it takes bytes again; only a wait for a key waits
// until the terminal shows the screen. The terminal is given back on every way out of the
// program (see system/program_end.h). One at a time.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>

#include "system/result.h"
#include "terminal/console.h"
#include "terminal/key_timing.h"
#include "terminal/terminal_output.h"

namespace kavor {

// A failed console input or output, or a terminal that went away: ends the program with
// one line and the error number as its exit code.
struct TerminalFailure : std::runtime_error {
  TerminalFailure(const std::string& message, int number)
      : std::runtime_error(message), error_number(number) {}
  int error_number;
};

class TerminalConsole : public Console {
 public:
  // Takes over the terminal. Fails when standard input or output is not a terminal, or the
  // terminal cannot show a full screen.
  static Result<std::unique_ptr<TerminalConsole>> Open();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Both throw TerminalFailure when the keyboard cannot be read or its input has ended.
  // While the terminal is too small for the screen, keys are dropped: none acts unseen.
  uint8_t ReadKey() override;
  bool KeyPressed() override;

 private:
  // How a PC attribute is shown: curses attributes and colour pair.
  struct Style {
    uint32_t attributes = 0;
    short pair = 0;
  };

  TerminalConsole(const InputCharset& charset, std::unique_ptr<TerminalOutput> output,
                  FILE* curses_output);
  void SetUpColours();
  // The screen hook: follows the terminal's size, takes the rows changed since the last call
  // and the cursor, and once the terminal has taken the last update sends the next one and
  // rings new bells. With `finish`, waits until the terminal has taken it all.
  void Render(bool finish = false);
  // Waits until the terminal takes more, or its size changes.
  void WaitForTerminal();
  void DrawRow(int row);
  // Takes a new terminal size: the whole screen anew, or the size notice when too small.
  void FollowSize();
  // Reads and decodes what the terminal sent, waiting for a key when `wait` is set; whether
  // a key is ready.
  bool Fetch(bool wait);
  void ReadInput();
  // Ends the program: the failure unwinds to main().
  [[noreturn]] void Fail(const std::string& message, int error_number);

  std::array<Style, 256> styles_{};
  std::array<wchar_t, 256> shown_{};  // the glyph each CP437 character is shown as
  // Esc alone is told from the start of an escape sequence, and a cut character given up,
  // after the escape delay (ESCDELAY) without a further byte.
  TimedKeyDecoder decoder_;
  std::deque<uint8_t> pending_;
  std::unique_ptr<TerminalOutput> output_;  // the terminal, opened afresh for the screen
  FILE* curses_output_;                     // the pipe curses writes into
  int rows_ = 0, columns_ = 0;              // the terminal's size as last shown
  int bells_rung_ = 0;
  bool too_small_ = false;
  bool failed_ = false;
};

}  // namespace kavor
