#include "platform/terminal_console.h"

#include <langinfo.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/cp437.h"
#include "platform/pc_keys.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace kavor {

namespace {

static_assert(sizeof(attr_t) <= sizeof(uint32_t), "curses attributes fit a Style");

// Esc alone is told from the start of an escape sequence after this long.
constexpr int kEscapeDelayMs = 25;

// Keys without a character: curses key code and PC scan code.
struct ExtendedKey {
  int code;
  uint8_t scan;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {KEY_UP, 0x48},    {KEY_DOWN, 0x50},  {KEY_LEFT, 0x4B},  {KEY_RIGHT, 0x4D}, {KEY_HOME, 0x47},
    {KEY_END, 0x4F},   {KEY_PPAGE, 0x49}, {KEY_NPAGE, 0x51}, {KEY_IC, 0x52},    {KEY_DC, 0x53},
    {KEY_A1, 0x47},    {KEY_C1, 0x4F},    {KEY_A3, 0x49},    {KEY_C3, 0x51},    {KEY_F(1), 0x3B},
    {KEY_F(2), 0x3C},  {KEY_F(3), 0x3D},  {KEY_F(4), 0x3E},  {KEY_F(5), 0x3F},  {KEY_F(6), 0x40},
    {KEY_F(7), 0x41},  {KEY_F(8), 0x42},  {KEY_F(9), 0x43},  {KEY_F(10), 0x44}, {KEY_F(11), 0x85},
    {KEY_F(12), 0x86},
};

// Curses key codes of keys that have a character on the PC.
struct CharacterKey {
  int code;
  uint8_t key;
};

constexpr CharacterKey kCharacterKeys[] = {
    {KEY_ENTER, Console::kEnter},
    {KEY_BACKSPACE, Console::kBackspace},
};

// PC colours 0-7 in curses' numbering (the PC puts blue first, curses red).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The terminal session is the process's: the signal and exit hooks must reach it.
std::atomic<bool> g_console_exists{false};
std::atomic<bool> g_curses_on{false};
SCREEN* g_session = nullptr;
std::terminate_handler g_previous_terminate = nullptr;

void RestoreTerminal() {
  if (g_curses_on.exchange(false)) endwin();
}

void RestoreAndEnd(int signal_number) {
  RestoreTerminal();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);  // delivered with the default action once this returns
}

[[noreturn]] void RestoreAndTerminate() {
  RestoreTerminal();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

// Installed before curses starts, so that curses keeps its own end handlers out.
void InstallRestorers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(RestoreTerminal);
  g_previous_terminate = std::set_terminate(RestoreAndTerminate);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old {};
    sigaction(signal_number, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // e.g. started with nohup
    struct sigaction action {};
    action.sa_handler = RestoreAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

// The glyphs need a UTF-8 locale; where the environment names none, C.UTF-8 serves.
void UseUtf8() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
    return;
  }
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool CanPlaceCursor() {
  const char* cup = tigetstr("cup");
  return cup != nullptr && cup != reinterpret_cast<const char*>(-1);
}

void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    text.push_back(static_cast<char>(0xC0 | (c >> 6)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    text.push_back(static_cast<char>(0xE0 | (c >> 12)));
    text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The screen as plain lines, trailing blanks and empty bottom rows left out.
std::string PlainText(const Screen& screen) {
  std::string text;
  size_t kept = 0;
  for (int row = 1; row <= Screen::kRows; ++row) {
    int last = Screen::kColumns;
    while (last > 0 && screen.At(last, row).ch == ' ') --last;
    for (int column = 1; column <= last; ++column) {
      AppendUtf8(text, Cp437ToUnicode(screen.At(column, row).ch));
    }
    text.push_back('\n');
    if (last > 0) kept = text.size();
  }
  text.resize(kept);
  return text;
}

std::string TerminalName() {
  const char* term = std::getenv("TERM");
  return term != nullptr ? term : "";
}

}  // namespace

TerminalConsole::TerminalConsole() {
  if (g_console_exists.exchange(true)) {
    throw std::logic_error("only one terminal console can exist at a time");
  }
  UseUtf8();
  InstallRestorers();
  g_session = newterm(nullptr, stdout, stdin);
  if (g_session == nullptr) {
    g_console_exists = false;
    throw std::runtime_error("cannot use the terminal (TERM=" + TerminalName() + ")");
  }
  g_curses_on = true;
  if (!CanPlaceCursor()) {
    RestoreTerminal();
    delscreen(g_session);
    g_session = nullptr;
    g_console_exists = false;
    throw std::runtime_error("the terminal (TERM=" + TerminalName() +
                             ") cannot place the cursor; a full-screen terminal is needed");
  }
  cbreak();  // Ctrl-C still ends the program
  noecho();
  keypad(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(kEscapeDelayMs);
  SetUpColours();
  screen_.SetChangeListener([this] { Render(); });
  Repaint();
}

TerminalConsole::~TerminalConsole() {
  screen_.SetChangeListener(nullptr);
  const bool was_on = g_curses_on;
  RestoreTerminal();
  delscreen(g_session);
  g_session = nullptr;
  g_console_exists = false;
  // The program leaves its last screen as it was: where the terminal switched back from its
  // full-screen page, the screen's text stays in view.
  if (was_on) std::fputs(PlainText(screen_).c_str(), stdout);
}

void TerminalConsole::SetUpColours() {
  if (!has_colors() || start_color() == ERR) {
    for (int attr = 0; attr < 256; ++attr) {
      styles_[attr].attributes =
          ((attr & 0x08) != 0 ? A_BOLD : 0) | ((attr & 0x80) != 0 ? A_BLINK : 0);
    }
    return;
  }
  // With 16 colours (and a pair for each combination) the bright ones are used directly;
  // otherwise they are the dark ones in bold.
  const bool bright_colours = COLORS >= 16 && COLOR_PAIRS > 16 * 8;
  const int text_colours = bright_colours ? 16 : 8;
  // Pair 0 cannot be set. Without room for every pair, light grey on black takes it: it
  // is the terminal's own default.
  const bool room_for_all = COLOR_PAIRS > text_colours * 8;
  short pair_of[16][8] = {};
  short next = 1;
  for (int text = 0; text < text_colours; ++text) {
    for (int background = 0; background < 8; ++background) {
      if ((!room_for_all && text == 7 && background == 0) || next >= COLOR_PAIRS) continue;
      const short foreground =
          static_cast<short>(kCursesColour[text & 7] + (bright_colours ? (text & 8) : 0));
      init_pair(next, foreground, kCursesColour[background]);
      pair_of[text][background] = next++;
    }
  }
  for (int attr = 0; attr < 256; ++attr) {
    const int text = attr & 0x0F;
    const int background = (attr >> 4) & 0x07;
    Style& style = styles_[attr];
    style.pair = pair_of[bright_colours ? text : text & 7][background];
    style.attributes =
        ((!bright_colours && (text & 8) != 0) ? A_BOLD : 0) | ((attr & 0x80) != 0 ? A_BLINK : 0);
  }
}

void TerminalConsole::Render() {
  if (!too_small_) {
    for (int row = 1; row <= Screen::kRows; ++row) {
      if (screen_.TakeDirtyRow(row)) DrawRow(row);
    }
    move(screen_.CursorRow() - 1, screen_.CursorColumn() - 1);
    refresh();
  }
  for (; bells_rung_ < screen_.BellCount(); ++bells_rung_) beep();
}

void TerminalConsole::DrawRow(int row) {
  for (int column = 1; column <= Screen::kColumns; ++column) {
    const Cell& cell = screen_.At(column, row);
    const Style& style = styles_[cell.attr];
    const wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
    cchar_t shown;
    setcchar(&shown, glyph, style.attributes, style.pair, nullptr);
    // The bottom right cell reports an error (the cursor cannot move on) but is drawn.
    mvwadd_wch(stdscr, row - 1, column - 1, &shown);
  }
}

void TerminalConsole::Repaint() {
  too_small_ = LINES < Screen::kRows || COLS < Screen::kColumns;
  if (too_small_) {
    char notice[96];
    std::snprintf(notice, sizeof notice, "Terminal is %d x %d; the programmer needs %d x %d.", COLS,
                  LINES, Screen::kColumns, Screen::kRows);
    attrset(A_NORMAL);
    erase();
    mvaddstr(0, 0, notice);
    refresh();
    return;
  }
  clear();  // the next refresh redraws the whole terminal
  screen_.MarkAllDirty();
  Render();
}

bool TerminalConsole::Fetch(bool wait) {
  wtimeout(stdscr, wait ? -1 : 0);
  for (;;) {
    wint_t ch = 0;
    errno = 0;
    const int kind = wget_wch(stdscr, &ch);
    if (kind == ERR) {
      if (!wait) return false;
      if (errno == EINTR) continue;
      throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(),
                              "cannot read the keyboard");
    }
    if (kind == KEY_CODE_YES) {
      const int code = static_cast<int>(ch);
      if (code == KEY_RESIZE) Repaint();
      for (const ExtendedKey& key : kExtendedKeys) {
        if (key.code == code) {
          pending_.push_back(0);
          pending_.push_back(key.scan);
        }
      }
      for (const CharacterKey& key : kCharacterKeys) {
        if (key.code == code) pending_.push_back(key.key);
      }
    } else if (const std::optional<uint8_t> key = PcKeyForCharacter(static_cast<char32_t>(ch))) {
      pending_.push_back(*key);
    }
    if (!pending_.empty()) return true;
  }
}

uint8_t TerminalConsole::ReadKey() {
  if (pending_.empty()) Fetch(true);
  const uint8_t key = pending_.front();
  pending_.pop_front();
  return key;
}

bool TerminalConsole::KeyPressed() {
  return !pending_.empty() || Fetch(false);
}

}  // namespace kavor
