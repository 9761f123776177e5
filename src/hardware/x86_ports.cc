/*
 * Gets the card's port range from the kernel and moves single bytes through it. Open tries ioperm
 * first and /dev/port second, and keeps the outcome in dev_port_, whose sign picks the path in
 * later accesses and in the destructor. When both fail, the two errno values and the privileges
 * held go to PortRefusal, which turns them into one message.
 */
#include "hardware/x86_ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "system/privileges.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define KAVOR_HAS_IOPERM 1
#else
#define KAVOR_HAS_IOPERM 0
#endif

namespace kavor {

namespace {

// Nine ports, 390h to 398h: the range is asked for whole, odd ports included, though CheckPort
// admits the even ones alone.
constexpr int kPortCount = X86Ports::kLastPort - X86Ports::kFirstPort + 1;

// ioperm for the card's ports: 0 or an errno value.
int RequestIoperm() {
#if KAVOR_HAS_IOPERM
  return ioperm(X86Ports::kFirstPort, kPortCount, 1) == 0 ? 0 : errno;
#else
  // Sends Open on to /dev/port, so on such a build dev_port_ is a real descriptor.
  return ENOSYS;
#endif
}

// The path of this program, for the setcap hint.
std::string OwnPath() {
  std::array<char, 4096> path{};
  // readlink writes no terminating zero, so the string is built from the length it returns.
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
  // The callers clear errno first, so zero here means that no byte was moved and no error was
  // given; EIO then keeps the exception from carrying "success".
  const int number = errno != 0 ? errno : EIO;
  throw std::system_error(number, std::generic_category(),
                          std::string(what) + " port " + Hex(port) + " through /dev/port");
}

}  // namespace

// The order of the tests matters: a kernel with neither way in comes first, since no privilege
// would help there. A process with neither root nor the capability gets the setcap advice, root
// without it the container advice, and any process that holds it the last one.
std::string PortRefusal(const PortRequest& request, const std::string& program) {
  std::string cause;
  std::string remedy;
  if (request.ioperm_error == ENOSYS && request.dev_port_error == ENOENT) {
    cause = "this kernel offers no port access";
    remedy =
        "a kernel built with ioperm (CONFIG_X86_IOPL_IOPERM) or /dev/port (CONFIG_DEVPORT) "
        "grants them";
  } else if (!request.root && !request.raw_io) {
    cause = "they need root or CAP_SYS_RAWIO";
    remedy = "run it as root, or give it the right with sudo setcap cap_sys_rawio+ep " + program +
             " (again after every rebuild)";
  } else if (!request.raw_io) {
    cause = "it runs as root but without CAP_SYS_RAWIO, as in a container";
    remedy = "give it that capability (docker run --cap-add SYS_RAWIO)";
  } else {
    cause = "the kernel refuses them even with CAP_SYS_RAWIO";
    remedy =
        "that is kernel lockdown (as with Secure Boot) or a system call filter; a kernel "
        "without lockdown, or a container without the filter, grants them";
  }
  return "cannot get the I/O ports " + Hex(X86Ports::kFirstPort) + "-" + Hex(X86Ports::kLastPort) +
         ": " + cause + " (ioperm: " + std::strerror(request.ioperm_error) +
         "; /dev/port: " + std::strerror(request.dev_port_error) + "); " + remedy;
}

Result<std::unique_ptr<X86Ports>> X86Ports::Open() {
  const int ioperm_error = RequestIoperm();
  if (ioperm_error == 0) return std::unique_ptr<X86Ports>(new X86Ports(-1));
  const int dev_port = open("/dev/port", O_RDWR | O_CLOEXEC);
  if (dev_port >= 0) return std::unique_ptr<X86Ports>(new X86Ports(dev_port));
  // Taken before CurrentPrivileges runs, as further system calls may overwrite errno.
  const int dev_port_error = errno;
  const Privileges held = CurrentPrivileges();
  const PortRequest request{ioperm_error, dev_port_error, held.effective_uid == 0,
                            held.raw_io_capability};
  return Failure{PortRefusal(request, OwnPath()), dev_port_error};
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
  return port >= kFirstPort && port <= kLastPort && port % 2 == 0;
}

uint8_t X86Ports::In(uint16_t port) {
  CheckPort(port);
#if KAVOR_HAS_IOPERM
  if (dev_port_ < 0) return inb(port);
#endif
  uint8_t value = 0;
  errno = 0;
  // In /dev/port the file offset is the port number.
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

void X86Ports::OutFromSignal(uint16_t port, uint8_t value) noexcept {
  // CheckPort would throw, and a throw out of a noexcept function ends the program through
  // std::terminate.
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
