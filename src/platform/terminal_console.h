// Console on a real terminal: ncursesw shows the screen model as it changes (CP437 as
// Unicode glyphs, the 16 PC colours, blink, bell) and turns key presses into PC key codes.
// The terminal is given back on every way out of the program: normal end, exit(),
// an uncaught exception, and the end signals (INT, TERM, HUP, QUIT). One at a time.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "platform/console.h"

namespace kavor {

class TerminalConsole : public Console {
 public:
  // Takes over the terminal (and sets the character locale to UTF-8, which the glyphs
  // need); throws std::runtime_error when there is no terminal that can show a full screen.
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Throws std::system_error when the keyboard cannot be read (the input has ended).
  uint8_t ReadKey() override;
  bool KeyPressed() override;

 private:
  // How a PC attribute is shown: curses attributes and colour pair.
  struct Style {
    uint32_t attributes = 0;
    short pair = 0;
  };

  void SetUpColours();
  // Pushes the rows changed since the last call to the terminal, rings new bells and
  // places the cursor.
  void Render();
  void DrawRow(int row);
  // Draws everything anew, or the size notice when the terminal is too small.
  void Repaint();
  // Reads one terminal event into pending_; false when `wait` is off and none is there.
  bool Fetch(bool wait);

  std::array<Style, 256> styles_{};
  std::deque<uint8_t> pending_;
  int bells_rung_ = 0;
  bool too_small_ = false;
};

}  // namespace kavor
