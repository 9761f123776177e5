// A program for the port trap's tests that reaches the card's ports as the real programs do,
// with ioperm and IN/OUT instructions, in the ways the programs' own runs do not show:
//   port-probe fork   writes 11h to 392h, forks and exits 7 at once; the child waits until
//                     its parent has gone, then writes 2Fh to 394h and C3h to 396h;
//   port-probe word   reads a word from 390h, which no byte-wide card answers;
//   port-probe sent   sends itself SIGSEGV with the signal blocked, then unblocks it with a
//                     system call directly followed by an OUT to 394h: the signal arrives
//                     with the instruction pointer at the OUT, and is still the program's;
//   port-probe held   says its pid, forks, and writes 01h, 02h, 03h to 392h; the child waits
//                     until its parent has begun the third write and is in a tracer stop
//                     (the stops of the first two are served ones), then writes 2Fh to 394h
//                     and C3h to 396h and says "child served"; the parent then waits for it;
//   port-probe fds    writes 11h to 392h and says where each descriptor above 2 leads;
//   port-probe rax    reads 390h with RAX holding a pattern and says RAX after it: an IN
//                     changes AL alone.
#include <dirent.h>
#include <signal.h>
#include <sys/io.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

namespace {

// The state letter of a process in /proc (R, S, t, ...), or 0 when it is gone.
char StateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() ? line[name_end + 2] : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (ioperm(0x390, 9, 1) != 0) {
    std::perror("port-probe: ioperm");
    return 3;
  }
  if (std::strcmp(argv[1], "fork") == 0) {
    outb(0x11, 0x392);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) return 4;
    if (child > 0) return 7;
    while (getppid() == parent) usleep(1000);
    outb(0x2F, 0x394);
    outb(0xC3, 0x396);
    return 0;
  }
  if (std::strcmp(argv[1], "rax") == 0) {
    unsigned long rax = 0x1122334455667788ul;
    asm volatile("inb %%dx, %%al" : "+a"(rax) : "d"(static_cast<unsigned short>(0x390)));
    std::printf("%016lX\n", rax);
    return 0;
  }
  if (std::strcmp(argv[1], "word") == 0) {
    std::printf("%04X\n", inw(0x390));
    return 0;
  }
  if (std::strcmp(argv[1], "sent") == 0) {
    sigset_t segv;
    sigemptyset(&segv);
    sigaddset(&segv, SIGSEGV);
    sigprocmask(SIG_BLOCK, &segv, nullptr);
    kill(getpid(), SIGSEGV);
    // The old mask's address is the port, which DX holds for the OUT: the kernel unblocks the
    // signal before it fails to store the old mask there.
    long result = SYS_rt_sigprocmask;
    register long size asm("r10") = sizeof(long);
    asm volatile("syscall\n\toutb %%al, %%dx"
                 : "+a"(result)
                 : "D"(SIG_UNBLOCK), "S"(&segv), "d"(0x394L), "r"(size)
                 : "rcx", "r11", "memory");
    return 0;
  }
  if (std::strcmp(argv[1], "held") == 0) {
    std::printf("%d\n", getpid());
    std::fflush(stdout);
    const pid_t parent = getpid();
    // Set by the parent once its first two writes are done, in a page both processes share.
    void* page = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return 4;
    auto* at_third = new (page) std::atomic<int>(0);
    const pid_t child = fork();
    if (child < 0) return 4;
    if (child == 0) {
      while (at_third->load() == 0 || StateOf(parent) != 't') usleep(1000);
      outb(0x2F, 0x394);
      outb(0xC3, 0x396);
      std::printf("child served\n");
      return 0;
    }
    outb(0x01, 0x392);
    outb(0x02, 0x392);
    at_third->store(1);
    outb(0x03, 0x392);
    waitpid(child, nullptr, 0);
    return 0;
  }
  if (std::strcmp(argv[1], "fds") == 0) {
    outb(0x11, 0x392);
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return 5;
    while (const dirent* entry = readdir(fds)) {
      const int fd = std::atoi(entry->d_name);
      if (fd <= 2 || fd == dirfd(fds)) continue;
      char target[4096] = "";
      const std::string link = "/proc/self/fd/" + std::string(entry->d_name);
      const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
      std::printf("%d %s\n", fd, n > 0 ? std::string(target, static_cast<size_t>(n)).c_str() : "?");
    }
    closedir(fds);
    return 0;
  }
  return 2;
}
