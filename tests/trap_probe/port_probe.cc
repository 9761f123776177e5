// A program for the port trap's tests that reaches the card's ports as the real programs do,
// with ioperm and IN/OUT instructions, in the ways the programs' own runs do not show:
//   port-probe fork   writes 11h to 392h, forks and exits 7 at once; the child waits until
//                     its parent has gone, then writes 2Fh to 394h and C3h to 396h;
//   port-probe word   reads a word from 390h, which no byte-wide card answers.
#include <sys/io.h>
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
  return 2;
}
