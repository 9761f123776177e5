/*
 * Reaches the card's ports either by direct port instructions, once ioperm has granted the range,
 * or by one-byte transfers on /dev/port. Open picks the way once, and the sign of dev_port_
 * carries that choice: negative means direct, otherwise it is the descriptor to use. In and Out
 * throw on a port outside the card's set or a failed transfer, while OutFromSignal stays silent in
 * both cases.
 */
#include "platform/x86_ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KAVOR_HAS_IOPERM 1
#else
#define KAVOR_HAS_IOPERM 0
#endif

namespace kavor {

namespace {

constexpr int kPortCount = X86Ports::kLastPort - X86Ports::kFirstPort + 1;

// ioperm for the card's ports: 0 or an errno value.
int RequestIoperm() {
#if KAVOR_HAS_IOPERM
  return ioperm(X86Ports::kFirstPort, kPortCount, 1) == 0 ? 0 : errno;
#else
  // This error makes Open go on to /dev/port where the build has no ioperm.
  return ENOSYS;
#endif
}

// The path of this program, for the setcap hint.
std::string OwnPath() {
  std::array<char, 4096> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  return length > 0 ? std::string(path.data(), static_cast<size_t>(length)) : "programmer";
}

std::string Hex(uint16_t port) {
  char text[8];
  std::snprintf(text, sizeof text, "%Xh", port);
  return text;
}

void CheckPort(uint16_t port) {
  if (!X86Ports::IsCardPort(port)) {
    throw std::logic_error("port " + Hex(port) + " is not one of the card's ports " +
                           Hex(X86Ports::kFirstPort) + " to " + Hex(X86Ports::kLastPort));
  }
}

[[noreturn]] void ThrowPortFailure(const char* what, uint16_t port) {
  // A transfer of zero bytes sets no errno. The callers clear errno beforehand, so a zero here
  // means that case and is reported as EIO.
  const int number = errno != 0 ? errno : EIO;
  throw std::system_error(number, std::generic_category(),
                          std::string(what) + " port " + Hex(port) + " through /dev/port");
}

}  // namespace

Result<std::unique_ptr<X86Ports>> X86Ports::Open() {
  const int ioperm_error = RequestIoperm();
  if (ioperm_error == 0) return std::unique_ptr<X86Ports>(new X86Ports(-1));
  const int dev_port = open("/dev/port", O_RDWR | O_CLOEXEC);
  if (dev_port >= 0) return std::unique_ptr<X86Ports>(new X86Ports(dev_port));
  const int dev_port_error = errno;
  return Failure{"cannot get the I/O ports " + Hex(kFirstPort) + "-" + Hex(kLastPort) +
                     " (ioperm: " + std::strerror(ioperm_error) +
                     "; /dev/port: " + std::strerror(dev_port_error) +
                     "); they need root or CAP_SYS_RAWIO (e.g. sudo setcap cap_sys_rawio+ep " +
                     OwnPath() + ") on a kernel that offers ioperm or /dev/port",
                 dev_port_error};
}

X86Ports::~X86Ports() {
  if (dev_port_ >= 0) {
    close(dev_port_);
  } else {
#if KAVOR_HAS_IOPERM
    ioperm(kFirstPort, kPortCount, 0);
#endif
  }
}

bool X86Ports::IsCardPort(uint16_t port) {
  // Odd ports inside the range are refused too.
  return port >= kFirstPort && port <= kLastPort && port % 2 == 0;
}

uint8_t X86Ports::In(uint16_t port) {
  CheckPort(port);
#if KAVOR_HAS_IOPERM
  if (dev_port_ < 0) return inb(port);
#endif
  uint8_t value = 0;
  errno = 0;
  // In /dev/port the file offset is the port number, so the positioned read selects the port
  // without a seek.
  if (pread(dev_port_, &value, 1, port) != 1) ThrowPortFailure("reading", port);
  return value;
}

void X86Ports::Out(uint16_t port, uint8_t value) {
  CheckPort(port);
#if KAVOR_HAS_IOPERM
  if (dev_port_ < 0) {
    outb(value, port);
    return;
  }
#endif
  errno = 0;
  if (pwrite(dev_port_, &value, 1, port) != 1) ThrowPortFailure("writing", port);
}

// Throws nothing and builds no message, since neither belongs in a signal handler; pwrite is one
// of the async-signal-safe calls. A port that is not the card's is skipped, and the result of the
// write is dropped.
void X86Ports::OutFromSignal(uint16_t port, uint8_t value) noexcept {
  if (!IsCardPort(port)) return;
#if KAVOR_HAS_IOPERM
  if (dev_port_ < 0) {
    outb(value, port);
    return;
  }
#endif
  [[maybe_unused]] const ssize_t written = pwrite(dev_port_, &value, 1, port);
}

}  // namespace kavor
