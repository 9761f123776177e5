#include "hardware/card_keeper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hardware/card_idle_guard.h"
#include "testing/telling_ports.h"
#include "testing/test_idling.h"

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

constexpr uint16_t kLatchA = 0x394, kLatchB = 0x396, kLatchC = 0x398;
// Latch A in program mode (voltage on) and with the voltage switched off.
constexpr uint8_t kVoltageOn = 0xD8, kVoltageOff = 0xC8;
constexpr int kWatchdogMs = 200;

// The keeper must take the order of the layout latch B was last given.
const CardIdling kKeeperIdling = testing::TestIdling();
const std::string kIdleLines = "394=0F\n396=FF\n398=FF\n";
const std::string kLayout1IdleLines = "398=FF\n394=0F\n396=FF\n";
const std::string kOn = "394=D8\n", kOff = "394=C8\n";

// Ports that tell every write as "394=D8" on a pipe: the keeper and the program write
// through the same pipe, and the test reads it until both have ended.
struct PipePorts : testing::TellingPorts {
  explicit PipePorts(int fd) : TellingPorts(fd, "", OutWrites::kTold) {}
};

// A pipe's reading end: what has come, and more on demand.
class Reader {
 public:
  explicit Reader(int fd) : fd_(fd) {}
  ~Reader() { close(fd_); }
  // Reads until `text` has come (false at the pipe's end or after 10 s without a byte).
  bool WaitFor(const std::string& text) {
    while (seen_.find(text) == std::string::npos) {
      if (!ReadSome()) return false;
    }
    return true;
  }
  // Reads until every writer has ended; false when they still write after 20 s (a guard
  // against a hang, not a measure).
  bool ReadToEnd() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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

// How a process ended, as waitpid tells it.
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
// A keeper whose end the program took (it waited for its child).
End ReapedByTheProgram() {
  return {false, -1};
}
std::ostream& operator<<(std::ostream& out, const End& end) {
  return out << (end.signalled ? "killed by signal " : "exit code ") << end.value;
}
End WaitForEnd(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {false, -1};
  }
  if (WIFSIGNALED(status)) return KilledBy(WTERMSIG(status));
  return Exited(WEXITSTATUS(status));
}

void Nap(long ms) {
  timespec pause{ms / 1000, (ms % 1000) * 1'000'000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// The keeper of a program: its only child.
pid_t KeeperOf(pid_t program) {
  std::ifstream children("/proc/" + std::to_string(program) + "/task/" + std::to_string(program) +
                         "/children");
  pid_t keeper = 0;
  children >> keeper;
  return keeper;
}

// A field of /proc/PID/stat after the name: 0 is the state, 3 the session.
std::string StatField(pid_t pid, int field) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream after(text.substr(text.rfind(')') + 2));
  std::string value;
  for (int i = 0; i <= field; ++i) after >> value;
  return value;
}

std::string NameOf(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// What the program does on its kept ports.
using ProgramPart = void (*)(ShadowingPorts& ports);
// What the test does from outside once the program has written its first latch;
// false when what it waited for did not come.
using OutsidePart = bool (*)(pid_t program, pid_t keeper, Reader& writes);

struct Case {
  const char* name;
  ProgramPart program;
  OutsidePart outside;  // null: nothing
  End program_end;
  End keeper_end;
  std::string writes;             // every write, the program's and the keeper's, in order
  std::string error = {};         // what standard error must hold (a part of it); "" none
  bool last_writes_only = false;  // `writes` are the last ones (the program loops)
};

struct KeptRun {
  End program_end;
  End keeper_end;
  std::string writes;
  std::string error;
};

// The program in a process group of its own, on a pipe of writes and one of its standard
// error; this process reaps the keeper once the program has gone.
KeptRun RunKept(const Case& k) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  int writes_pipe[2], error_pipe[2], keeper_pipe[2];
  if (pipe(writes_pipe) != 0 || pipe(error_pipe) != 0 || pipe(keeper_pipe) != 0) return {};
  const pid_t program = fork();
  if (program == 0) {
    close(writes_pipe[0]);
    close(error_pipe[0]);
    dup2(error_pipe[1], STDERR_FILENO);
    setpgid(0, 0);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    PipePorts ports(writes_pipe[1]);
    Result<std::unique_ptr<ShadowingPorts>> kept =
        StartCardKeeper(ports, kKeeperIdling, {"program", kWatchdogMs}, [] {});
    if (!kept) _exit(100);
    // The keeper's pid, before the program may end.
    const pid_t keeper = KeeperOf(getpid());
    if (write(keeper_pipe[1], &keeper, sizeof keeper) != sizeof keeper) _exit(101);
    k.program(**kept);
    kept->reset();  // the program quits by itself
    _exit(0);
  }
  close(writes_pipe[1]);
  close(error_pipe[1]);
  close(keeper_pipe[1]);
  Reader writes(writes_pipe[0]);
  Reader error(error_pipe[0]);
  KeptRun run;
  pid_t keeper = 0;
  EXPECT_EQ(read(keeper_pipe[0], &keeper, sizeof keeper), static_cast<ssize_t>(sizeof keeper));
  close(keeper_pipe[0]);
  EXPECT_TRUE(writes.WaitFor("=")) << "the program never wrote a latch";
  EXPECT_GT(keeper, 0) << "the program has no keeper";
  if (k.outside != nullptr) {
    EXPECT_TRUE(k.outside(program, keeper, writes));
  }
  // Read first: a program that writes without end would wait on a full pipe.
  if (!writes.ReadToEnd()) {
    ADD_FAILURE() << "the keeper or the program still runs";
    kill(program, SIGKILL);
    kill(keeper, SIGKILL);
  }
  error.ReadToEnd();
  run.program_end = WaitForEnd(program);
  run.keeper_end = keeper > 0 ? WaitForEnd(keeper) : End{false, -1};
  run.writes = writes.seen();
  run.error = error.seen();
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  return run;
}

void SwitchOn(Ports& ports) {
  ports.Out(kLatchA, kVoltageOn);
}

// Writes latch C with the voltage on until it is ended, at the pace of a slow program.
[[noreturn]] void KeepWriting(Ports& ports) {
  for (;;) {
    ports.Out(kLatchC, 0x00);
    Nap(1);
  }
}

bool KillKeeper(pid_t, pid_t keeper, Reader&) {
  return kill(keeper, SIGKILL) == 0;
}

TEST(CardKeeperTest, TheKeeperIdlesTheCardWheneverTheProgramCannot) {
  const std::string watchdog = "program: held the programming voltage on for ";
  const std::vector<Case> cases{
      {"quits by itself with the voltage off: the last latches stay",
       [](ShadowingPorts& ports) { ports.Out(kLatchA, kVoltageOff); }, nullptr, Exited(0),
       Exited(0), kOff},
      {"quits by itself with the voltage on: the keeper idles the card",
       [](ShadowingPorts& ports) { SwitchOn(ports); }, nullptr, Exited(0), Exited(0),
       kOn + kIdleLines},
      {"exits without its quit (an _exit), the voltage off: idled all the same",
       [](ShadowingPorts& ports) {
         ports.Out(kLatchA, kVoltageOff);
         _exit(7);
       },
       nullptr, Exited(7), Exited(0), kOff + kIdleLines},
      {"SIGKILL with the voltage on",
       [](ShadowingPorts& ports) {
         SwitchOn(ports);
         raise(SIGKILL);
       },
       nullptr, KilledBy(SIGKILL), Exited(0), kOn + kIdleLines},
      {"SIGKILL of the whole process group, as timeout or kill -9 -PGID send it",
       [](ShadowingPorts& ports) {
         SwitchOn(ports);
         kill(0, SIGKILL);
       },
       nullptr, KilledBy(SIGKILL), Exited(0), kOn + kIdleLines},
      {"SIGKILL in the family whose order is C, A, B (layout code 1)",
       [](ShadowingPorts& ports) {
         ports.Out(kLatchB, 0xC1);
         SwitchOn(ports);
         raise(SIGKILL);
       },
       nullptr, KilledBy(SIGKILL), Exited(0), "396=C1\n" + kOn + kLayout1IdleLines},
      {"an end signal that the program's own handlers take: the card idled once",
       [](ShadowingPorts& ports) {
         CardIdleGuard guard(ports);
         SwitchOn(ports);
         raise(SIGTERM);
       },
       nullptr, KilledBy(SIGTERM), Exited(0), kOn + kIdleLines},
      {"a stall with the voltage on: the watchdog ends the program",
       [](ShadowingPorts& ports) {
         SwitchOn(ports);
         for (;;) pause();
       },
       nullptr, KilledBy(SIGKILL), Exited(kWatchdogExit), kOn + kIdleLines, watchdog},
      {"stopped with the voltage on (SIGSTOP, or a tracer's stop): the watchdog ends it",
       [](ShadowingPorts& ports) {
         SwitchOn(ports);
         raise(SIGSTOP);
         ports.Out(kLatchA, kVoltageOff);  // never: the program was ended while stopped
       },
       nullptr, KilledBy(SIGKILL), Exited(kWatchdogExit), kOn + kIdleLines, watchdog},
      {"a wait for the operator with the voltage on, five times the watchdog's limit",
       [](ShadowingPorts& ports) {
         SwitchOn(ports);
         ports.WaitsForOperator(true);
         Nap(5 * kWatchdogMs);
         ports.WaitsForOperator(false);
         ports.Out(kLatchA, kVoltageOff);
       },
       nullptr, Exited(0), Exited(0), kOn + kOff},
      {"stopped with the voltage off: nothing happens, it goes on at SIGCONT",
       [](ShadowingPorts& ports) {
         ports.Out(kLatchA, kVoltageOff);
         raise(SIGSTOP);
         ports.Out(kLatchC, 0x00);
       },
       [](pid_t program, pid_t, Reader&) {
         int status = 0;
         if (waitpid(program, &status, WUNTRACED) != program || !WIFSTOPPED(status)) return false;
         Nap(3 * kWatchdogMs);
         return kill(program, SIGCONT) == 0;
       },
       Exited(0), Exited(0), kOff + "398=00\n"},
      {"the keeper killed with the voltage on: the program idles the card and ends",
       [](ShadowingPorts& ports) {
         SwitchOn(ports);
         KeepWriting(ports);
       },
       KillKeeper, KilledBy(SIGKILL), ReapedByTheProgram(), kIdleLines,
       "program: the card's keeper (eprom-guard, pid ", true},
      {"the keeper stopped with the voltage on: the program idles the card and ends both",
       [](ShadowingPorts& ports) {
         SwitchOn(ports);
         KeepWriting(ports);
       },
       [](pid_t, pid_t keeper, Reader&) { return kill(keeper, SIGSTOP) == 0; }, KilledBy(SIGKILL),
       KilledBy(SIGKILL), kIdleLines, ") is stopped: the card is left idle", true},
      {"the keeper killed with the voltage off: the voltage never goes on",
       [](ShadowingPorts& ports) {
         ports.Out(kLatchA, kVoltageOff);
         Nap(3 * kWatchdogMs);  // the keeper is killed meanwhile
         SwitchOn(ports);
         ports.Out(kLatchA, kVoltageOff);
       },
       KillKeeper, KilledBy(SIGKILL), ReapedByTheProgram(), kOff + kIdleLines,
       ") is gone: the card is left idle"},
      {"signals other than SIGKILL sent to the keeper are not taken",
       [](ShadowingPorts& ports) {
         ports.Out(kLatchA, kVoltageOff);
         Nap(3 * kWatchdogMs);
         SwitchOn(ports);
         ports.Out(kLatchA, kVoltageOff);
       },
       [](pid_t, pid_t keeper, Reader&) {
         for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGTSTP}) {
           if (kill(keeper, signal_number) != 0) return false;
         }
         return true;
       },
       Exited(0), Exited(0), kOff + kOn + kOff},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const KeptRun run = RunKept(k);
    EXPECT_EQ(run.program_end, k.program_end);
    EXPECT_EQ(run.keeper_end, k.keeper_end);
    if (k.last_writes_only) {
      ASSERT_GE(run.writes.size(), k.writes.size());
      EXPECT_EQ(run.writes.substr(run.writes.size() - k.writes.size()), k.writes);
    } else {
      EXPECT_EQ(run.writes, k.writes);
    }
    if (k.error.empty()) {
      EXPECT_EQ(run.error, "");
    } else {
      EXPECT_NE(run.error.find(k.error), std::string::npos) << run.error;
      EXPECT_EQ(std::count(run.error.begin(), run.error.end(), '\n'), 1) << run.error;
    }
  }
}

// The keeper is out of reach of what ends the program's job and of `pkill NAME`: another
// session and process group, a name that holds none of the programs'.
TEST(CardKeeperTest, TheKeeperLivesInASessionOfItsOwnUnderItsOwnName) {
  const Case k{"",
               [](ShadowingPorts& ports) {
                 ports.Out(kLatchA, kVoltageOff);
                 Nap(20 * kWatchdogMs);
               },
               [](pid_t program, pid_t keeper, Reader&) {
                 EXPECT_EQ(NameOf(keeper), kKeeperName);
                 EXPECT_NE(StatField(keeper, 3), StatField(program, 3)) << "the same session";
                 EXPECT_NE(getpgid(keeper), getpgid(program));
                 for (const char* name : {"programmer", "cardtest", "kavor"}) {
                   EXPECT_EQ(std::string(kKeeperName).find(name), std::string::npos) << name;
                 }
                 return kill(program, SIGKILL) == 0;
               },
               KilledBy(SIGKILL),
               Exited(0),
               kOff + kIdleLines};
  const KeptRun run = RunKept(k);
  EXPECT_EQ(run.program_end, k.program_end);
  EXPECT_EQ(run.writes, k.writes);
}

// The keeper's terminal: a pseudo-terminal whose modes the program changes before it is
// killed, or stalled and ended by the watchdog.
TEST(CardKeeperTest, TheTerminalsModesComeBackWhenTheProgramIsKilledOrStalled) {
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
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t program = fork();
    if (program == 0) {
      close(fds[0]);
      dup2(terminal, STDIN_FILENO);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      PipePorts ports(fds[1]);
      Result<std::unique_ptr<ShadowingPorts>> kept =
          StartCardKeeper(ports, kKeeperIdling, {"program", kWatchdogMs}, [] {});
      if (!kept) _exit(100);
      termios raw{};
      tcgetattr(STDIN_FILENO, &raw);
      cfmakeraw(&raw);
      tcsetattr(STDIN_FILENO, TCSANOW, &raw);
      SwitchOn(**kept);
      raise(end_signal);
      _exit(0);
    }
    close(fds[1]);
    Reader writes(fds[0]);
    ASSERT_TRUE(writes.WaitFor("="));
    const pid_t keeper = KeeperOf(program);
    EXPECT_TRUE(writes.ReadToEnd());
    EXPECT_EQ(WaitForEnd(program), KilledBy(SIGKILL));
    if (keeper > 0) WaitForEnd(keeper);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(writes.seen(), kOn + kIdleLines);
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

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
