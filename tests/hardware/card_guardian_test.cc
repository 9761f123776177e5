#include "hardware/card_guardian.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "hardware/card_idle_guard.h"
#include "testing/port_write_text.h"

namespace kavor {
namespace {

constexpr uint16_t kLatchA = 0x394;
constexpr uint8_t kVppSwitch = 0x10;
constexpr PortWrite kIdle[] = {{0x394, 0x0F}, {0x398, 0xFF}, {0x396, 0xFF}};
constexpr VoltageLatch kVoltage{kLatchA, kVppSwitch};
// Latch A in program mode (voltage on) and with the voltage switched off.
constexpr uint8_t kVoltageOn = 0xD8, kVoltageOff = 0xC8;
constexpr char kIdleLines[] = "394=0F\n398=FF\n396=FF\n";

// Ports that tell every write as "394=D8" on a pipe, with write(2) alone (as a handler may):
// the guardian and the program write through the same pipe, and the test reads it until both
// have ended.
class PipePorts : public Ports {
 public:
  explicit PipePorts(int fd) : fd_(fd) {}
  uint8_t In(uint16_t) override { return 0xFF; }
  void Out(uint16_t port, uint8_t value) override { OutFromSignal(port, value); }
  void OutFromSignal(uint16_t port, uint8_t value) noexcept override {
    const testing::PortWriteText line(port, value);
    [[maybe_unused]] const ssize_t n = write(fd_, line.c_str(), line.kLength);
  }

 private:
  int fd_;
};

// The pipe's reading end: what has come, and more on demand.
class Writes {
 public:
  explicit Writes(int fd) : fd_(fd) {}
  ~Writes() { close(fd_); }
  // Reads until `text` has come (false at the pipe's end or after 10 s without a byte).
  bool WaitFor(const std::string& text) {
    while (seen_.find(text) == std::string::npos) {
      if (!ReadSome()) return false;
    }
    return true;
  }
  // Reads everything, until every writer has ended; false when they still write after 10 s
  // (a guard against a hang, not a measure).
  bool ReadToEnd() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ReadSome()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
    }
    return true;
  }
  const std::string& seen() const { return seen_; }

 private:
  bool ReadSome() {
    pollfd polled{fd_, POLLIN, 0};
    if (poll(&polled, 1, 10'000) <= 0) return false;
    char bytes[256];
    const ssize_t count = read(fd_, bytes, sizeof bytes);
    if (count <= 0) return false;
    seen_.append(bytes, static_cast<size_t>(count));
    return true;
  }

  int fd_;
  std::string seen_;
};

// How the guardian ended, as waitpid tells it.
struct End {
  bool signalled;
  int value;  // the exit code, or the signal
  bool operator==(const End&) const = default;
};
End Exited(int code) {
  return {false, code};
}
End KilledBy(int signal_number) {
  return {true, signal_number};
}
std::ostream& operator<<(std::ostream& out, const End& end) {
  return out << (end.signalled ? "killed by signal " : "exit code ") << end.value;
}

// Ends the guardian's wait for it with a failure the test sees.
End WaitForEnd(pid_t guardian) {
  int status = 0;
  if (waitpid(guardian, &status, 0) != guardian) return {false, -1};
  if (WIFSIGNALED(status)) return KilledBy(WTERMSIG(status));
  return Exited(WEXITSTATUS(status));
}

// What the program does on its ports, in the guardian's child.
using ProgramPart = void (*)(Ports& ports);
// What the test does from outside once the program has written latch A (`guardian` is the
// guardian's pid); false when what it waited for did not come.
using OutsidePart = bool (*)(pid_t guardian, Writes& writes);

// Waits until the guardian stops by `stop_signal`, then continues it (as fg would).
bool StopsBy(pid_t guardian, int stop_signal) {
  int status = 0;
  if (waitpid(guardian, &status, WUNTRACED) != guardian || !WIFSTOPPED(status)) return false;
  EXPECT_EQ(WSTOPSIG(status), stop_signal);
  return kill(guardian, SIGCONT) == 0;
}

struct Case {
  const char* name;
  ProgramPart program;
  OutsidePart outside;  // null: nothing
  End end;
  std::string writes;             // every write, the program's and the guardian's, in order
  bool last_writes_only = false;  // `writes` are the last ones (the program loops)
};

void SwitchOn(Ports& ports) {
  ports.Out(kLatchA, kVoltageOn);
}

// The guardian-to-be in a process group of its own (so that a stop by SIGTSTP stops it), on
// a pipe of writes; the program runs `program` and exits 0 when it comes back.
End RunGuarded(const Case& k, std::string& writes) {
  int fds[2];
  if (pipe(fds) != 0) return {false, -2};
  const pid_t guardian = fork();
  if (guardian == 0) {
    close(fds[0]);
    setpgid(0, 0);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    PipePorts ports(fds[1]);
    Result<std::unique_ptr<Ports>> guarded = StartCardGuardian(ports, kIdle, kVoltage, [] {});
    if (!guarded) _exit(100);
    k.program(**guarded);
    _exit(0);
  }
  close(fds[1]);
  Writes pipe_writes(fds[0]);
  if (k.outside != nullptr) {
    EXPECT_TRUE(pipe_writes.WaitFor("394=")) << "the program never wrote latch A";
    EXPECT_TRUE(k.outside(guardian, pipe_writes));
  }
  // Read first: a program that writes without end would wait on a full pipe.
  if (!pipe_writes.ReadToEnd()) {
    ADD_FAILURE() << "the guardian and the program still run";
    kill(-guardian, SIGKILL);
  }
  writes = pipe_writes.seen();
  return WaitForEnd(guardian);
}

TEST(CardGuardianTest, TheCardEndsIdleWhenTheProgramEndsBySignalAndAsLeftWhenItExits) {
  const std::string on = "394=D8\n", off = "394=C8\n";
  const std::vector<Case> cases{
      {"exits by itself with the voltage on: nothing changed, its exit code",
       [](Ports& ports) {
         SwitchOn(ports);
         _exit(7);
       },
       nullptr, Exited(7), on},
      {"exits by itself with the voltage off",
       [](Ports& ports) { ports.Out(kLatchA, kVoltageOff); }, nullptr, Exited(0), off},
      {"SIGKILL with the voltage on",
       [](Ports& ports) {
         SwitchOn(ports);
         raise(SIGKILL);
       },
       nullptr, KilledBy(SIGKILL), on + kIdleLines},
      {"SIGTERM without a handler, the voltage off",
       [](Ports& ports) {
         ports.Out(kLatchA, kVoltageOff);
         raise(SIGTERM);
       },
       nullptr, KilledBy(SIGTERM), off + kIdleLines},
      {"a crash (SIGSEGV by default action)",
       [](Ports& ports) {
         SwitchOn(ports);
         signal(SIGSEGV, SIG_DFL);
         raise(SIGSEGV);
       },
       nullptr, KilledBy(SIGSEGV), on + kIdleLines},
      {"stopped by SIGSTOP with the voltage on: ended as by SIGKILL",
       [](Ports& ports) {
         SwitchOn(ports);
         raise(SIGSTOP);
         ports.Out(kLatchA, kVoltageOff);  // never: the program was ended while stopped
       },
       nullptr, KilledBy(SIGKILL), on + kIdleLines},
      {"stopped by SIGTSTP with the voltage on: ended as by SIGKILL",
       [](Ports& ports) {
         SwitchOn(ports);
         raise(SIGTSTP);
         ports.Out(kLatchA, kVoltageOff);
       },
       nullptr, KilledBy(SIGKILL), on + kIdleLines},
      {"stopped by SIGSTOP with the voltage off: the guardian stops too, both go on at SIGCONT",
       [](Ports& ports) {
         ports.Out(kLatchA, kVoltageOff);
         raise(SIGSTOP);
         ports.Out(0x398, 0x00);
         _exit(3);
       },
       [](pid_t guardian, Writes&) { return StopsBy(guardian, SIGSTOP); }, Exited(3),
       off + "398=00\n"},
      {"stopped by SIGTSTP with the voltage off: the guardian stops by it, as a shell expects",
       [](Ports& ports) {
         ports.Out(kLatchA, kVoltageOff);
         raise(SIGTSTP);
         ports.Out(0x398, 0x00);
         _exit(4);
       },
       [](pid_t guardian, Writes&) { return StopsBy(guardian, SIGTSTP); }, Exited(4),
       off + "398=00\n"},
      {"a signal sent to the guardian is passed on to the program",
       [](Ports& ports) {
         SwitchOn(ports);
         for (;;) pause();
       },
       [](pid_t guardian, Writes&) { return kill(guardian, SIGUSR1) == 0; }, KilledBy(SIGUSR1),
       on + kIdleLines},
      {"the guardian killed: the program's own handlers idle the card at its death signal",
       [](Ports& ports) {
         CardIdleGuard guard(ports, kIdle);
         SwitchOn(ports);
         for (;;) pause();
       },
       [](pid_t guardian, Writes& writes) {
         return kill(guardian, SIGKILL) == 0 && writes.WaitFor(kIdleLines);
       },
       KilledBy(SIGKILL), on + kIdleLines},
      {"the guardian stopped with the voltage on: the program idles the card and ends both",
       [](Ports& ports) {
         SwitchOn(ports);
         for (;;) ports.In(0x390);
       },
       [](pid_t guardian, Writes&) { return kill(guardian, SIGSTOP) == 0; }, KilledBy(SIGKILL),
       on + kIdleLines},
      {"the guardian stopped while the program waits for a key with the voltage on",
       [](Ports& ports) {
         SwitchOn(ports);
         for (;;) pause();
       },
       [](pid_t guardian, Writes&) { return kill(guardian, SIGSTOP) == 0; }, KilledBy(SIGKILL),
       on + kIdleLines},
      {"the guardian stopped while the voltage goes off and on around each read, as the "
       "2716's does: the program still finds it stopped",
       [](Ports& ports) {
         for (;;) {
           SwitchOn(ports);
           ports.In(0x390);
           ports.Out(kLatchA, kVoltageOff);
           ports.In(0x390);
         }
       },
       [](pid_t guardian, Writes&) { return kill(guardian, SIGSTOP) == 0; }, KilledBy(SIGKILL),
       kIdleLines, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::string writes;
    EXPECT_EQ(RunGuarded(k, writes), k.end);
    if (k.last_writes_only) {
      ASSERT_GE(writes.size(), k.writes.size());
      EXPECT_EQ(writes.substr(writes.size() - k.writes.size()), k.writes);
    } else {
      EXPECT_EQ(writes, k.writes);
    }
  }
}

// Ctrl-C on the job's terminal reaches the guardian and the program both: the guardian does
// not send it again. The program takes its signals in turn (sigwaitinfo); a SIGUSR1 sent to
// the guardian after the program had its Ctrl-C is passed on after anything the guardian
// did with its own Ctrl-C (it takes the lower number first), so a second SIGINT would come
// before it.
TEST(CardGuardianTest, ATerminalsSignalIsNotPassedOnASecondTime) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal_name = ptsname(master);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t guardian = fork();
  if (guardian == 0) {
    close(fds[0]);
    close(master);
    setsid();
    const int terminal = open(terminal_name.c_str(), O_RDWR);  // the session's terminal
    if (terminal < 0) _exit(101);
    dup2(terminal, STDIN_FILENO);
    PipePorts ports(fds[1]);
    Result<std::unique_ptr<Ports>> guarded = StartCardGuardian(ports, kIdle, kVoltage, [] {});
    if (!guarded) _exit(100);
    sigset_t taken;
    sigemptyset(&taken);
    sigaddset(&taken, SIGINT);
    sigaddset(&taken, SIGUSR1);
    sigprocmask(SIG_BLOCK, &taken, nullptr);
    (*guarded)->Out(0x398, 0x00);  // ready
    siginfo_t info{};
    while (sigwaitinfo(&taken, &info) < 0) {
    }
    if (info.si_signo != SIGINT || info.si_code != SI_KERNEL) _exit(2);
    (*guarded)->Out(0x398, 0x01);  // had its Ctrl-C
    while (sigwaitinfo(&taken, &info) < 0) {
    }
    _exit(info.si_signo == SIGUSR1 ? 0 : 1);
  }
  close(fds[1]);
  Writes writes(fds[0]);
  ASSERT_TRUE(writes.WaitFor("398=00\n"));
  ASSERT_EQ(write(master, "\x03", 1), 1);
  ASSERT_TRUE(writes.WaitFor("398=01\n"));
  ASSERT_EQ(kill(guardian, SIGUSR1), 0);
  EXPECT_TRUE(writes.ReadToEnd());
  EXPECT_EQ(WaitForEnd(guardian), Exited(0))
      << "1: a second SIGINT came; 2: the first was not the terminal's";
  close(master);
}

// The guardian's terminal: a pseudo-terminal whose modes the program changes before it is
// killed.
TEST(CardGuardianTest, TheTerminalsModesComeBackWhenTheProgramIsKilled) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(terminal, &before), 0);

  for (const int end_signal : {SIGKILL, SIGSTOP}) {
    SCOPED_TRACE(end_signal);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t guardian = fork();
    if (guardian == 0) {
      close(fds[0]);
      dup2(terminal, STDIN_FILENO);
      PipePorts ports(fds[1]);
      Result<std::unique_ptr<Ports>> guarded = StartCardGuardian(ports, kIdle, kVoltage, [] {});
      if (!guarded) _exit(100);
      termios raw{};
      tcgetattr(STDIN_FILENO, &raw);
      cfmakeraw(&raw);
      tcsetattr(STDIN_FILENO, TCSANOW, &raw);
      SwitchOn(**guarded);
      raise(end_signal);
      _exit(0);
    }
    close(fds[1]);
    Writes writes(fds[0]);
    EXPECT_TRUE(writes.ReadToEnd());
    EXPECT_EQ(WaitForEnd(guardian), KilledBy(SIGKILL));
    EXPECT_EQ(writes.seen(), std::string("394=D8\n") + kIdleLines);
    termios after{};
    ASSERT_EQ(tcgetattr(terminal, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0);
  }
  close(terminal);
  close(master);
}

}  // namespace
}  // namespace kavor
