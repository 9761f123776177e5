#include "hardware/card_keeper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "system/end_signals.h"
#include "system/whole_transfer.h"

namespace kavor {

namespace {

// What the program tells the keeper through their link before its end.
constexpr char kQuit = 'q';   // it quits by itself: the last latches stay
constexpr char kIdled = 'i';  // its signal path has idled the card
// What the keeper tells the program once it is out of the program's session and group.
constexpr char kReady = 'r';

// The terminal's settings before the program touched it; none when standard input is no
// terminal.
struct SavedTerminal {
  bool saved = false;
  termios modes{};
};

SavedTerminal SaveTerminal() {
  SavedTerminal terminal;
  terminal.saved = tcgetattr(STDIN_FILENO, &terminal.modes) == 0;
  return terminal;
}

void RestoreTerminal(const SavedTerminal& terminal) {
  if (terminal.saved) tcsetattr(STDIN_FILENO, TCSANOW, &terminal.modes);
}

void BlockEverySignal() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
}

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void Say(const char* line) {
  const size_t length = std::strlen(line);
  WholeTransfer(length,
                [&](size_t done) { return write(STDERR_FILENO, line + done, length - done); });
}

// What both processes know of each other; the shadow lives in a shared page.
struct Keeping {
  Ports* ports = nullptr;
  const CardIdling* idling = nullptr;
  CardShadow* shadow = nullptr;
  SavedTerminal terminal;
  KeeperSettings settings{};
  pid_t program = 0;
  pid_t keeper = 0;
  int link = -1;  // the keeper's end of the socket pair, or the program's

  bool VoltageOn() const { return idling->VoltageOn(shadow->latch_a.load()); }
  void IdleCard() const { WriteIdleFromSignal(*ports, idling->OrderFor(shadow->latch_b.load())); }
};

// The keeper's side ---------------------------------------------------------------------

// What the keeper has heard from the program.
struct Heard {
  bool quit = false;
  bool idled = false;
  bool ended = false;  // the link's end of file: the program can no longer run
};

// Reads what the link holds now, or waits up to `timeout_ms` (-1: until the end) for it.
void Listen(const Keeping& k, Heard& heard, int timeout_ms) {
  pollfd fd{k.link, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0) return;
  char bytes[64];
  const ssize_t n = read(k.link, bytes, sizeof bytes);
  if (n == 0) heard.ended = true;
  for (ssize_t i = 0; i < n; ++i) {
    if (bytes[i] == kQuit) heard.quit = true;
    if (bytes[i] == kIdled) heard.idled = true;
  }
}

[[noreturn]] void EndStalledProgram(const Keeping& k, int stalled_ms) {
  kill(k.program, SIGKILL);
  Heard heard;
  while (!heard.ended) Listen(k, heard, -1);
  k.IdleCard();
  RestoreTerminal(k.terminal);
  char line[256];
  std::snprintf(line, sizeof line,
                "%s: held the programming voltage on for %d ms without a card access: ended by "
                "the card's keeper, the card left idle\n",
                k.settings.program, stalled_ms);
  Say(line);
  _exit(kWatchdogExit);
}

[[noreturn]] void RunKeeper(const Keeping& k) {
  BlockEverySignal();
  setsid();
  prctl(PR_SET_NAME, kKeeperName, 0, 0, 0);
  while (send(k.link, &kReady, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
  // Standard output is not the keeper's: a reader of a pipe from the program sees its end
  // when the program ends.
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  // The watchdog looks twenty times within its limit. A look that comes much later than
  // asked (the keeper itself was not run) watched nothing, so it starts the stall afresh.
  const int tick_ms = k.settings.watchdog_ms / 20 > 10 ? k.settings.watchdog_ms / 20 : 10;
  uint32_t beats = k.shadow->beats.load();
  int64_t moved_at = NowMs();
  int64_t looked_at = moved_at;
  Heard heard;
  while (!heard.ended) {
    Listen(k, heard, tick_ms);
    const int64_t now = NowMs();
    const uint32_t beats_now = k.shadow->beats.load();
    if (beats_now != beats || !k.VoltageOn() || k.shadow->waits_for_operator.load() ||
        now - looked_at > 5 * tick_ms) {
      beats = beats_now;
      moved_at = now;
    } else if (now - moved_at > k.settings.watchdog_ms) {
      EndStalledProgram(k, static_cast<int>(now - moved_at));
    }
    looked_at = now;
  }
  // A program that quit by itself, or idled the card on its way out, with the voltage off
  // has left the card and the terminal as they should stay.
  if (!((heard.quit || heard.idled) && !k.VoltageOn())) {
    k.IdleCard();
    RestoreTerminal(k.terminal);
  }
  _exit(0);
}

// The program's side --------------------------------------------------------------------

class KeptPorts final : public ShadowingPorts {
 public:
  explicit KeptPorts(const Keeping& k) : ShadowingPorts(*k.ports, *k.idling, *k.shadow), k_(k) {
    SetBeforeVoltageWrite([this] { CheckKeeper(); });
  }
  // The program quits by itself: the keeper leaves the latches as they are.
  ~KeptPorts() override {
    Tell(kQuit);
    close(k_.link);
  }
  KeptPorts(const KeptPorts&) = delete;
  KeptPorts& operator=(const KeptPorts&) = delete;

  void IdleFromSignal() noexcept override {
    ShadowingPorts::IdleFromSignal();
    Tell(kIdled);
  }

 private:
  // Without SIGPIPE where the keeper is gone.
  void Tell(char what) const noexcept {
    while (send(k_.link, &what, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
  }

  // Whether the keeper can still act: it has neither ended nor been stopped. A keeper reaped
  // by the system (SIGCHLD ignored) is no child any more.
  void CheckKeeper() {
    for (;;) {
      int status = 0;
      const pid_t changed = waitpid(k_.keeper, &status, WNOHANG | WUNTRACED | WCONTINUED);
      if (changed == 0) break;
      if (changed < 0) {
        if (errno == EINTR) continue;
        EndWithoutKeeper("is gone", false);
      }
      if (WIFEXITED(status) || WIFSIGNALED(status)) EndWithoutKeeper("is gone", false);
      if (WIFSTOPPED(status)) keeper_stopped_ = true;
      if (WIFCONTINUED(status)) keeper_stopped_ = false;
    }
    if (keeper_stopped_) EndWithoutKeeper("is stopped", true);
  }

  // A stopped keeper, still this process's unreaped child, is killed so that it never wakes
  // to act; one that is gone is not: its pid may be another process's by now.
  [[noreturn]] void EndWithoutKeeper(const char* what, bool kill_keeper) {
    BlockEverySignal();
    ShadowingPorts::IdleFromSignal();
    RestoreTerminal(k_.terminal);
    if (kill_keeper) kill(k_.keeper, SIGKILL);
    char line[256];
    std::snprintf(line, sizeof line,
                  "%s: the card's keeper (%s, pid %d) %s: the card is left idle and the program "
                  "ends\n",
                  k_.settings.program, kKeeperName, static_cast<int>(k_.keeper), what);
    Say(line);
    EndBySignalWithoutCore(SIGKILL);
  }

  Keeping k_;
  bool keeper_stopped_ = false;
};

}  // namespace

Result<std::unique_ptr<ShadowingPorts>> StartCardKeeper(Ports& ports, const CardIdling& idling,
                                                        const KeeperSettings& settings,
                                                        const std::function<void()>& release) {
  Keeping k;
  k.ports = &ports;
  k.idling = &idling;
  k.settings = settings;
  k.terminal = SaveTerminal();
  k.program = getpid();
  void* page =
      mmap(nullptr, sizeof(CardShadow), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return Failure::FromErrno("cannot share the card's shadow");
  k.shadow = new (page) CardShadow{};
  // A socket pair rather than a pipe: the program's last word cannot raise SIGPIPE.
  int life[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, life) != 0) {
    const Failure failure = Failure::FromErrno("cannot start the card's keeper");
    munmap(page, sizeof(CardShadow));
    return failure;
  }
  const pid_t keeper = fork();
  if (keeper < 0) {
    const Failure failure = Failure::FromErrno("cannot start the card's keeper");
    close(life[0]);
    close(life[1]);
    munmap(page, sizeof(CardShadow));
    return failure;
  }
  if (keeper == 0) {
    close(life[1]);
    k.link = life[0];
    k.keeper = getpid();
    try {
      release();
    } catch (...) {
      // What it failed to close is the keeper's to keep; it must keep the card all the same.
    }
    RunKeeper(k);
  }
  close(life[0]);
  k.link = life[1];
  k.keeper = keeper;
  // Not before the keeper has left the program's session and process group: a group kill
  // from now on leaves it.
  char ready = 0;
  ssize_t told = 0;
  while ((told = recv(k.link, &ready, 1, 0)) < 0 && errno == EINTR) {
  }
  if (told != 1 || ready != kReady) {
    close(k.link);
    kill(keeper, SIGKILL);
    waitpid(keeper, nullptr, 0);
    return Failure{"the card's keeper did not start"};
  }
  return std::unique_ptr<ShadowingPorts>(new KeptPorts(k));
}

}  // namespace kavor
