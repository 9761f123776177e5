// A program for the port trap's tests that reaches the card's ports as the real programs do,
// with ioperm and IN/OUT instructions, in the ways the programs' own runs do not show:
//   port-probe fork   writes 11h to 392h, forks and exits 7 at once; the child waits until
//                     its parent has gone, then writes 2Fh to 394h and C3h to 396h;
//   port-probe word   reads a word from 390h, which no byte-wide card answers;
//   port-probe sent   sends itself SIGSEGV with the signal blocked, then unblocks it with a
//                     system call directly followed by an OUT to 394h: the signal arrives
//                     with the instruction pointer at the OUT, and is still the program's.
#include <signal.h>
#include <sys/io.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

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
  return 2;
}
