#include "trap/port_trap.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <span>

#if defined(__x86_64__)
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/syscall.h>
#endif

#include "trap/port_instruction.h"

namespace kavor::trap {

#if defined(__x86_64__)

namespace {

// The process the trap started, for the signals passed on to it; 0 before it exists.
volatile sig_atomic_t started_pid = 0;

constexpr int kPassedOn[] = {SIGHUP, SIGTERM, SIGUSR1, SIGUSR2};
constexpr int kIgnored[] = {SIGINT, SIGQUIT};

void PassOn(int signal_number) {
  if (started_pid > 0) kill(static_cast<pid_t>(started_pid), signal_number);
}

// The caller's dispositions of the signals above, given back when the program has ended.
class CallerSignals {
 public:
  CallerSignals() {
    struct sigaction pass {};
    pass.sa_handler = PassOn;
    sigemptyset(&pass.sa_mask);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    size_t i = 0;
    for (const int number : kPassedOn) sigaction(number, &pass, &saved_[i++]);
    for (const int number : kIgnored) sigaction(number, &ignore, &saved_[i++]);
  }
  ~CallerSignals() {
    size_t i = 0;
    for (const int number : kPassedOn) sigaction(number, &saved_[i++], nullptr);
    for (const int number : kIgnored) sigaction(number, &saved_[i++], nullptr);
  }
  CallerSignals(const CallerSignals&) = delete;
  CallerSignals& operator=(const CallerSignals&) = delete;

 private:
  std::array<struct sigaction, std::size(kPassedOn) + std::size(kIgnored)> saved_{};
};

// ioperm and iopl return 0 without running; every other call runs. Other ABIs than x86-64's
// are let through untouched.
bool InstallGrantingFilter() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ioperm, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_iopl, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      // An errno of 0: the call returns 0, as when it is granted.
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// The child's side: waits until the trap holds it, then runs the command under the filter.
[[noreturn]] void RunChild(char* const* command, int ready_fd) {
  char byte = 0;
  while (read(ready_fd, &byte, 1) < 0 && errno == EINTR) {
  }
  close(ready_fd);
  if (byte != 1) _exit(127);  // the trap could not hold it
  if (!InstallGrantingFilter()) {
    std::fprintf(stderr, "port-trap: cannot install the system call filter: %s\n",
                 std::strerror(errno));
    _exit(127);
  }
  execvp(command[0], command);
  std::fprintf(stderr, "port-trap: cannot run '%s': %s\n", command[0], std::strerror(errno));
  _exit(127);
}

bool IsStopSignal(int number) {
  return number == SIGSTOP || number == SIGTSTP || number == SIGTTIN || number == SIGTTOU;
}

// Serves the kernel's fault at a port instruction of `pid`: true when it was one and the
// process was moved past it, false when the fault is the program's own.
bool ServePortFault(pid_t pid, Ports& ports) {
  siginfo_t info{};
  if (ptrace(PTRACE_GETSIGINFO, pid, nullptr, &info) != 0 || info.si_code != SI_KERNEL) {
    return false;
  }
  user_regs_struct regs{};
  if (ptrace(PTRACE_GETREGS, pid, nullptr, &regs) != 0) return false;
  // The instruction's bytes, as far as they can be read (the text may end within them).
  std::array<uint8_t, 16> code{};
  size_t readable = 0;
  while (readable < code.size()) {
    errno = 0;
    const long word = ptrace(PTRACE_PEEKTEXT, pid, regs.rip + readable, nullptr);
    if (errno != 0) break;
    std::memcpy(code.data() + readable, &word, sizeof word);
    readable += sizeof word;
  }
  const std::optional<PortInstruction> instruction =
      DecodePortInstruction(std::span<const uint8_t>(code.data(), readable));
  if (!instruction) return false;
  const uint16_t port = instruction->port ? *instruction->port : regs.rdx & 0xFFFF;
  if (instruction->write) {
    ports.Out(port, regs.rax & 0xFF);
  } else {
    regs.rax = (regs.rax & ~uint64_t{0xFF}) | ports.In(port);
  }
  regs.rip += instruction->length;
  return ptrace(PTRACE_SETREGS, pid, nullptr, &regs) == 0;
}

// The port accesses served so far, and the one after which the process that made it is held
// (0: none).
struct Served {
  int64_t accesses = 0;
  int64_t stop_after = 0;
};

// One stop of a traced process: serves it and lets the process go on (or stay stopped).
// A call that fails because the process has just been killed changes nothing.
void Resume(pid_t pid, int status, Ports& ports, std::set<pid_t>& live, Served& served) {
  const int number = WSTOPSIG(status);
  const int event = status >> 16;
  switch (event) {
    case PTRACE_EVENT_FORK:
    case PTRACE_EVENT_VFORK:
    case PTRACE_EVENT_CLONE: {
      unsigned long child = 0;
      if (ptrace(PTRACE_GETEVENTMSG, pid, nullptr, &child) == 0) {
        live.insert(static_cast<pid_t>(child));
      }
      ptrace(PTRACE_CONT, pid, nullptr, nullptr);
      return;
    }
    case PTRACE_EVENT_STOP:
      // A group stop stays a stop, for the tracer and the real parent alike, until SIGCONT;
      // otherwise this is a new process's first stop or the end of a stop.
      if (IsStopSignal(number)) {
        ptrace(PTRACE_LISTEN, pid, nullptr, nullptr);
      } else {
        ptrace(PTRACE_CONT, pid, nullptr, nullptr);
      }
      return;
    case 0:
      break;
    default:  // exec
      ptrace(PTRACE_CONT, pid, nullptr, nullptr);
      return;
  }
  if (number == SIGSEGV && ServePortFault(pid, ports)) {
    // Held where it is, past its access, until it is killed.
    if (++served.accesses == served.stop_after) return;
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    return;
  }
  ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(number)));
}

}  // namespace

Result<int> RunTrapped(char* const* command, Ports& ports, int64_t stop_after) {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return Failure::FromErrno("cannot make a pipe");
  const pid_t pid = fork();
  if (pid < 0) {
    const Failure failure = Failure::FromErrno("cannot fork");
    close(ready[0]);
    close(ready[1]);
    return failure;
  }
  if (pid == 0) {
    close(ready[1]);
    RunChild(command, ready[0]);
  }
  close(ready[0]);
  constexpr long kOptions = PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE |
                            PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
  const bool held = ptrace(PTRACE_SEIZE, pid, nullptr, kOptions) == 0;
  const Failure not_held = Failure::FromErrno("cannot trace the program");
  const char go = held ? 1 : 0;
  [[maybe_unused]] const ssize_t told = write(ready[1], &go, 1);
  close(ready[1]);
  if (!held) {
    waitpid(pid, nullptr, 0);
    return not_held;
  }

  started_pid = pid;
  const CallerSignals caller_signals;
  std::set<pid_t> live{pid};
  Served served{0, stop_after};
  int started_status = 0;
  while (!live.empty()) {
    int status = 0;
    const pid_t stopped = waitpid(-1, &status, __WALL);
    if (stopped < 0) {
      if (errno == EINTR) continue;
      break;  // no traced process is left
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      live.erase(stopped);
      if (stopped == pid) started_status = status;
      continue;
    }
    if (WIFSTOPPED(status)) {
      live.insert(stopped);
      Resume(stopped, status, ports, live, served);
    }
  }
  started_pid = 0;
  return started_status;
}

#else

Result<int> RunTrapped(char* const*, Ports&, int64_t) {
  return Failure{"the port trap serves x86-64 programs only"};
}

#endif

}  // namespace kavor::trap
