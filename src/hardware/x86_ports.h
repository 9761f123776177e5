// Ports on the real card: the PC's I/O ports 390h to 398h, reached through ioperm and
// inb/outb, or through /dev/port where ioperm is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hardware/ports.h"
#include "system/result.h"

namespace kavor {

// What the system answered when the ports were asked for, and what the process held.
struct PortRequest {
  int ioperm_error = 0;    // errno of ioperm (ENOSYS: the kernel has none)
  int dev_port_error = 0;  // errno of opening /dev/port (ENOENT: there is none)
  bool root = false;       // effective user id 0
  bool raw_io = false;     // CAP_SYS_RAWIO in the effective set
};

// The one line that says the ports cannot be had: which ports, the true cause, what the
// system said, and what would grant them. `program` is the program's path, for setcap.
std::string PortRefusal(const PortRequest& request, const std::string& program);

class X86Ports : public Ports {
 public:
  static constexpr uint16_t kFirstPort = 0x390;
  static constexpr uint16_t kLastPort = 0x398;

  // Asks for the card's ports. When they cannot be had, the failure says in one line which
  // ports, why, and what would grant them.
  static Result<std::unique_ptr<X86Ports>> Open();
  ~X86Ports() override;
  X86Ports(const X86Ports&) = delete;
  X86Ports& operator=(const X86Ports&) = delete;

  // The card's ports are the even ones from 390h to 398h.
  static bool IsCardPort(uint16_t port);

  // Both throw std::logic_error for a port that is not the card's, and std::system_error
  // when /dev/port fails.
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  // outb, or one pwrite to /dev/port whose failure is ignored: both are safe in a signal
  // handler. Ports that are not the card's are left alone.
  void OutFromSignal(uint16_t port, uint8_t value) noexcept override;

 private:
  // `dev_port` is an open /dev/port, or -1 when ioperm granted the ports.
  explicit X86Ports(int dev_port) : dev_port_(dev_port) {}

  int dev_port_;
};

}  // namespace kavor
