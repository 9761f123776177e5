#include "terminal/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "system/program_end.h"
#include "terminal/cp437.h"
#include "terminal/terminal_output.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace kavor {

namespace {

static_assert(sizeof(attr_t) <= sizeof(uint32_t), "curses attributes fit a Style");

// PC colours 0-7 in curses' numbering (the PC puts blue first, curses red).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The terminal session is the process's: the end handlers must reach it.
std::atomic<bool> g_console_exists{false};
std::atomic<bool> g_curses_on{false};
SCREEN* g_session = nullptr;

// A resize signal wakes the key wait through this pipe.
int g_wake_pipe[2] = {-1, -1};

// Curses writes the screen's updates into this pipe, never on the terminal itself: its writes
// wait until all is written, the console's never do. The console takes them from the pipe
// right after each update and sends them on the terminal (g_output) as it takes them. The
// pipe holds far more than the largest update (the whole screen anew), so curses never waits.
int g_curses_pipe[2] = {-1, -1};
constexpr int kCursesPipeBytes = 1 << 20;
TerminalOutput* g_output = nullptr;

// The terminal's modes as the shell had them: curses sees only its pipe, so the console sets
// the terminal's modes itself and gives these back.
termios g_shell_modes{};
bool g_shell_modes_saved = false;

// How long the end waits for a terminal that takes nothing to take the last of the screen
// and the sequences that leave it: a terminal no longer read never holds the end back.
constexpr int kEndPatienceMs = 2000;

// What curses has written so far goes to the terminal, after what is queued there.
void TakeCursesOutput() {
  char bytes[4096];
  for (;;) {
    const ssize_t count = read(g_curses_pipe[0], bytes, sizeof bytes);
    if (count > 0) {
      g_output->Write(std::string_view(bytes, static_cast<size_t>(count)));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

void RestoreTerminal() {
  if (!g_curses_on.exchange(false)) return;
  endwin();
  TakeCursesOutput();
  g_output->Finish(kEndPatienceMs);
  if (g_shell_modes_saved) tcsetattr(STDIN_FILENO, TCSANOW, &g_shell_modes);
}

void UseRawKeys();

// A stop from outside (kill -TSTP: Ctrl-Z reaches the program as a key) gives the terminal
// back as the end does, and takes it again at the continue, the whole screen anew. Curses'
// own stop handler would set the modes of its pipe, not of the terminal.
void StopWithTerminal(int) {
  const int saved = errno;
  const bool taken = g_curses_on.load();
  if (taken) RestoreTerminal();
  struct sigaction own {};
  sigaction(SIGTSTP, nullptr, &own);
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);  // stopped here until SIGCONT
  sigaction(SIGTSTP, &own, nullptr);
  if (taken) {
    UseRawKeys();
    g_curses_on = true;  // the next update comes back from the shell's modes, all of it anew
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_wake_pipe[1], &byte, 1);
  }
  errno = saved;
}

// Installed before curses starts, where the stop has its default action, so that curses
// leaves it to this console.
void InstallStopHandler() {
  struct sigaction before {};
  if (sigaction(SIGTSTP, nullptr, &before) != 0 || before.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = StopWithTerminal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &action, nullptr);
}

// The pipe curses writes into: its reading end never waits, its writing end (curses') does.
bool OpenCursesPipe() {
  if (pipe2(g_curses_pipe, O_CLOEXEC) != 0) return false;
  fcntl(g_curses_pipe[0], F_SETFL, fcntl(g_curses_pipe[0], F_GETFL) | O_NONBLOCK);
  fcntl(g_curses_pipe[1], F_SETPIPE_SZ, kCursesPipeBytes);  // else the 64 KiB it has
  return true;
}

void CloseCursesPipe() {
  for (int& end : g_curses_pipe) {
    if (end >= 0) close(end);
    end = -1;
  }
}

void WakeOnResize(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_wake_pipe[1], &byte, 1);
  errno = saved;
}

// Installed before curses starts, so that curses leaves the resize to this console.
bool InstallResizeWake() {
  if (g_wake_pipe[0] >= 0) return true;
  if (pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  struct sigaction action {};
  action.sa_handler = WakeOnResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return sigaction(SIGWINCH, &action, nullptr) == 0;
}

void DrainWakePipe() {
  char bytes[64];
  while (read(g_wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The terminal's character set, from the locale: the keys arrive in it and the screen is
// shown in it. UTF-8, or a single-byte set such as Latin-1. Where the environment names no
// locale (C, POSIX) or one of several bytes per character that is not UTF-8, UTF-8 is
// taken: the glyphs need it, and terminals today speak it.
InputCharset TakeLocale() {
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const std::string_view codeset = nl_langinfo(CODESET);
    if (codeset == "UTF-8") return InputCharset::Utf8();
    if (codeset != "ANSI_X3.4-1968" && MB_CUR_MAX == 1) {
      InputCharset charset;
      charset.utf8 = false;
      for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const wint_t ch = std::btowc(byte);
        charset.high[byte - 0x80] = ch == WEOF ? 0 : static_cast<char32_t>(ch);
      }
      return charset;
    }
  }
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return InputCharset::Utf8();
}

// How each CP437 character is shown in the locale: its glyph, or where the locale lacks
// it an ASCII stand-in.
std::array<wchar_t, 256> ShownGlyphs() {
  std::array<wchar_t, 256> shown{};
  for (int code = 0; code < 256; ++code) {
    const wchar_t glyph = static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(code)));
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    shown[code] = std::wcrtomb(bytes, glyph, &state) != static_cast<size_t>(-1)
                      ? glyph
                      : static_cast<wchar_t>(Cp437AsciiStandIn(static_cast<uint8_t>(code)));
  }
  return shown;
}

std::string LocaleText(std::wstring_view text) {
  std::string bytes;
  std::mbstate_t state{};
  for (const wchar_t ch : text) {
    char one[MB_LEN_MAX];
    const size_t length = std::wcrtomb(one, ch, &state);
    if (length != static_cast<size_t>(-1)) bytes.append(one, length);
  }
  return bytes;
}

bool CanPlaceCursor() {
  const char* cup = tigetstr("cup");
  return cup != nullptr && cup != reinterpret_cast<const char*>(-1);
}

std::string TerminalName() {
  const char* term = std::getenv("TERM");
  return term != nullptr ? term : "";
}

// Standard input or output must be a terminal: the keys come from one, the screen goes to
// one. The failure names the stream and carries the error number.
Status CheckIsTerminal(int descriptor, const char* stream) {
  if (isatty(descriptor)) return Success();
  const int number = errno;
  return Failure{std::string(stream) + (number == EBADF ? " is closed" : " is not a terminal") +
                     "; the program needs a terminal of at least 80 x 25",
                 number};
}

// Keys raw: every control key reaches the program as its code (no flow control with
// Ctrl-S/Ctrl-Q, no quit or suspend character, no literal-next), carriage return stays
// itself; only Ctrl-C keeps its signal. A line feed on the screen moves down only, as curses
// takes it (curses would have set that itself on a terminal of its own).
void UseRawKeys() {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK);
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

}  // namespace

Result<std::unique_ptr<TerminalConsole>> TerminalConsole::Open() {
  if (Status input = CheckIsTerminal(STDIN_FILENO, "standard input"); !input) {
    return input.failure();
  }
  if (Status output = CheckIsTerminal(STDOUT_FILENO, "standard output"); !output) {
    return output.failure();
  }
  if (g_console_exists.exchange(true)) {
    throw std::logic_error("only one terminal console can exist at a time");
  }
  Result<std::unique_ptr<TerminalOutput>> output = TerminalOutput::OpenTerminalOf(STDOUT_FILENO);
  if (!output) {
    g_console_exists = false;
    return output.failure();
  }
  const InputCharset charset = TakeLocale();
  InstallEndHandlers();
  if (!InstallResizeWake()) {
    g_console_exists = false;
    return Failure::FromErrno("cannot follow the terminal's size");
  }
  if (!OpenCursesPipe()) {
    g_console_exists = false;
    return Failure::FromErrno("cannot take the screen's output");
  }
  InstallStopHandler();
  g_shell_modes_saved = tcgetattr(STDIN_FILENO, &g_shell_modes) == 0;
  g_output = output->get();
  SetTerminalRestorer(RestoreTerminal);
  FILE* curses_output = fdopen(g_curses_pipe[1], "w");
  g_session = curses_output != nullptr ? newterm(nullptr, curses_output, stdin) : nullptr;
  if (g_session == nullptr) {
    if (curses_output != nullptr) {
      std::fclose(curses_output);
      g_curses_pipe[1] = -1;
    }
    SetTerminalRestorer(nullptr);
    g_output = nullptr;
    CloseCursesPipe();
    g_console_exists = false;
    return Failure{"cannot use the terminal (TERM=" + TerminalName() + ")"};
  }
  g_curses_on = true;
  if (!CanPlaceCursor()) {
    RestoreTerminal();
    delscreen(g_session);
    g_session = nullptr;
    std::fclose(curses_output);
    g_curses_pipe[1] = -1;
    SetTerminalRestorer(nullptr);
    g_output = nullptr;
    CloseCursesPipe();
    g_console_exists = false;
    return Failure{"the terminal (TERM=" + TerminalName() +
                   ") cannot place the cursor; a full-screen terminal is needed"};
  }
  return std::unique_ptr<TerminalConsole>(
      new TerminalConsole(charset, std::move(*output), curses_output));
}

TerminalConsole::TerminalConsole(const InputCharset& charset,
                                 std::unique_ptr<TerminalOutput> output, FILE* curses_output)
    : shown_(ShownGlyphs()),
      decoder_(charset, EscapeDelayMs(std::getenv("ESCDELAY"))),
      output_(std::move(output)),
      curses_output_(curses_output) {
  charset_ = charset;
  cbreak();
  noecho();
  nonl();
  typeahead(-1);  // a key waiting never holds back the screen
  UseRawKeys();
  def_prog_mode();  // the modes to come back to after a stop (Ctrl-Z from outside)
  SetUpColours();
  screen_.SetChangeListener([this] { Render(); });
  Render();
}

TerminalConsole::~TerminalConsole() {
  screen_.SetChangeListener(nullptr);
  const bool show_last_screen = g_curses_on && !failed_;
  RestoreTerminal();
  delscreen(g_session);
  g_session = nullptr;
  std::fclose(curses_output_);
  g_curses_pipe[1] = -1;
  SetTerminalRestorer(nullptr);
  g_output = nullptr;
  CloseCursesPipe();
  g_console_exists = false;
  if (!show_last_screen) return;
  // The program leaves its last screen as it was: where the terminal switched back from its
  // full-screen page, the screen's text stays in view. Trailing blanks and empty bottom rows
  // are left out.
  std::wstring text;
  size_t kept = 0;
  for (int row = 1; row <= Screen::kRows; ++row) {
    int last = Screen::kColumns;
    while (last > 0 && screen_.At(last, row).ch == ' ') --last;
    for (int column = 1; column <= last; ++column)
      text.push_back(shown_[screen_.At(column, row).ch]);
    text.push_back(L'\n');
    if (last > 0) kept = text.size();
  }
  text.resize(kept);
  std::fputs(LocaleText(text).c_str(), stdout);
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

void TerminalConsole::Render(bool finish) {
  for (;;) {
    FollowSize();
    if (!too_small_) {
      for (int row = 1; row <= Screen::kRows; ++row) {
        if (screen_.TakeDirtyRow(row)) DrawRow(row);
      }
      move(screen_.CursorRow() - 1, screen_.CursorColumn() - 1);
    }
    // Only once the terminal has taken the last update does curses make the next one: the
    // difference between what the terminal shows and the newest screen.
    if (output_->Send()) {
      refresh();
      for (; bells_rung_ < screen_.BellCount(); ++bells_rung_) beep();
      TakeCursesOutput();
    }
    if (!finish || output_->Idle()) return;
    WaitForTerminal();
  }
}

void TerminalConsole::WaitForTerminal() {
  pollfd polled[2] = {{output_->descriptor(), POLLOUT, 0}, {g_wake_pipe[0], POLLIN, 0}};
  if (poll(polled, 2, -1) < 0) {
    if (errno == EINTR) return;
    const int number = errno;
    Fail(std::string("cannot wait for the terminal (") + std::strerror(number) + ")", number);
  }
  if (polled[1].revents != 0) DrainWakePipe();  // the new size is taken by the caller
}

void TerminalConsole::DrawRow(int row) {
  for (int column = 1; column <= Screen::kColumns; ++column) {
    const Cell& cell = screen_.At(column, row);
    const Style& style = styles_[cell.attr];
    const wchar_t glyph[2] = {shown_[cell.ch], L'\0'};
    cchar_t shown;
    setcchar(&shown, glyph, style.attributes, style.pair, nullptr);
    // The bottom right cell reports an error (the cursor cannot move on) but is drawn.
    mvwadd_wch(stdscr, row - 1, column - 1, &shown);
  }
}

void TerminalConsole::FollowSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
    const int number = errno;
    Fail(std::string("the terminal went away (") + std::strerror(number) + ")", number);
  }
  int rows = size.ws_row;
  int columns = size.ws_col;
  if (rows == 0 || columns == 0) {  // the terminal does not tell: as curses has it
    rows = LINES;
    columns = COLS;
  }
  if (rows == rows_ && columns == columns_) return;
  rows_ = rows;
  columns_ = columns;
  if (rows != LINES || columns != COLS) resizeterm(rows, columns);
  too_small_ = rows < Screen::kRows || columns < Screen::kColumns;
  if (too_small_) {
    char size_line[96];
    std::snprintf(size_line, sizeof size_line,
                  "The terminal is %d x %d; this program needs at least %d x %d.", columns, rows,
                  Screen::kColumns, Screen::kRows);
    attrset(A_NORMAL);
    erase();
    mvaddstr(0, 0, size_line);
    mvaddstr(2, 0, "Make the terminal larger, or press Ctrl-C to leave.");
    return;
  }
  clear();  // the next refresh draws the whole terminal anew
  screen_.MarkAllDirty();
}

bool TerminalConsole::Fetch(bool wait) {
  for (;;) {
    // After a resize, the screen anew at once. Before a wait for a key the screen is brought
    // fully up to date (the voltage is off at the operator's turn); a test for a key, made
    // between the card's steps, never waits for the terminal.
    Render(wait);
    if (too_small_) pending_.clear();
    if (!pending_.empty()) return true;
    int timeout_ms = wait ? -1 : 0;
    if (const std::optional<int64_t> deadline = decoder_.Deadline()) {
      const int64_t left = *deadline - NowMs();
      if (left <= 0) {
        decoder_.Expire(*deadline, pending_);
        continue;
      }
      if (wait) timeout_ms = static_cast<int>(left);
    }
    pollfd polled[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
    const int ready = poll(polled, 2, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      const int number = errno;
      Fail(std::string("cannot wait for the keyboard (") + std::strerror(number) + ")", number);
    }
    if (ready == 0) {
      if (!wait) return false;
      continue;
    }
    if (polled[1].revents != 0) DrainWakePipe();  // the new size is taken at the loop's top
    if ((polled[0].revents & POLLNVAL) != 0) Fail("standard input was closed", EBADF);
    if ((polled[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadInput();
  }
}

void TerminalConsole::ReadInput() {
  uint8_t bytes[256];
  const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
  if (count == 0) Fail("keyboard input ended", EIO);
  if (count < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    const int number = errno;
    Fail(std::string("cannot read the keyboard (") + std::strerror(number) + ")", number);
  }
  decoder_.Feed(bytes, static_cast<size_t>(count), NowMs(), pending_);
}

void TerminalConsole::Fail(const std::string& message, int error_number) {
  failed_ = true;
  throw TerminalFailure(message, error_number);
}

uint8_t TerminalConsole::ReadKey() {
  Fetch(true);
  const uint8_t key = pending_.front();
  pending_.pop_front();
  return key;
}

bool TerminalConsole::KeyPressed() {
  return Fetch(false);
}

}  // namespace kavor
