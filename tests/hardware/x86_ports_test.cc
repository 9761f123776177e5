/*
 * Checks the text a user gets when the card's I/O ports cannot be had, and which addresses count
 * as the card's. Opening the ports for real depends on the machine, so that test checks only what
 * holds for every refusal and skips where the ports are granted. PortRefusal is instead handed
 * made-up errno values and rights, which lets one machine go through refusals of many kinds.
 */
#include "hardware/x86_ports.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace kavor {
namespace {
namespace KAVOR_UNITY_ID {

TEST(X86PortsTest, WithoutPortAccessSaysInOneLineWhichPortsWhyAndHow) {
  const Result<std::unique_ptr<X86Ports>> ports = X86Ports::Open();
  if (ports) GTEST_SKIP() << "this machine grants the card's ports";
  const std::string& error = ports.message();

  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  // Searching backwards from position 0 can match only there, so a result of 0 means the message
  // starts with this text.
  EXPECT_EQ(error.rfind("cannot get the I/O ports 390h-398h: ", 0), 0u) << error;
  EXPECT_NE(error.find("ioperm: "), std::string::npos) << error;
  EXPECT_NE(error.find("/dev/port: "), std::string::npos) << error;
}

// The true cause, and what grants the ports, for each way the system refuses them.
TEST(X86PortsTest, TheRefusalTellsTheTrueCauseAndTheRemedy) {
  struct Case {
    const char* what;
    // In order: the errno of ioperm, that of /dev/port, whether it runs as root, whether it holds
    // the capability.
    PortRequest request;
    // Must follow the fixed opening directly, while the remedy may stand anywhere after it; a row
    // may give just the start of the cause.
    std::string cause;
    std::string remedy;
  };
  const Case cases[] = {
      {"a kernel with neither ioperm nor /dev/port, for root",
       {ENOSYS, ENOENT, true, true},
       "this kernel offers no port access (ioperm: Function not implemented; /dev/port: No such "
       "file or directory)",
       "a kernel built with ioperm (CONFIG_X86_IOPL_IOPERM) or /dev/port (CONFIG_DEVPORT) grants "
       "them"},
      {"the same for a user: the kernel is still the cause",
       {ENOSYS, ENOENT, false, false},
       "this kernel offers no port access",
       "CONFIG_X86_IOPL_IOPERM"},
      {"a user without the right",
       {EPERM, EACCES, false, false},
       "they need root or CAP_SYS_RAWIO (ioperm: Operation not permitted; /dev/port: Permission "
       "denied)",
       "run it as root, or give it the right with sudo setcap cap_sys_rawio+ep /opt/programmer "
       "(again after every rebuild)"},
      {"a user, on a kernel without ioperm",
       {ENOSYS, EACCES, false, false},
       "they need root or CAP_SYS_RAWIO",
       "sudo setcap cap_sys_rawio+ep /opt/programmer"},
      {"root in a container without the capability",
       {EPERM, ENOENT, true, false},
       "it runs as root but without CAP_SYS_RAWIO, as in a container",
       "docker run --cap-add SYS_RAWIO"},
      {"the capability held, and still refused",
       {EPERM, EPERM, true, true},
       "the kernel refuses them even with CAP_SYS_RAWIO",
       "kernel lockdown"},
      {"a user holding the capability (setcap), and still refused",
       {EPERM, EPERM, false, true},
       "the kernel refuses them even with CAP_SYS_RAWIO",
       "kernel lockdown"},
  };
  for (const Case& c : cases) {
    const std::string refusal = PortRefusal(c.request, "/opt/programmer");
    EXPECT_EQ(refusal.rfind("cannot get the I/O ports 390h-398h: " + c.cause, 0), 0u)
        << c.what << ": " << refusal;
    EXPECT_NE(refusal.find(c.remedy), std::string::npos) << c.what << ": " << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << c.what;
    // Telling root to run as root would be no help, so the advice for users must not slip into
    // these rows.
    if (c.request.root) {
      EXPECT_EQ(refusal.find("run it as root"), std::string::npos) << c.what << ": " << refusal;
    }
  }
}

TEST(X86PortsTest, TheCardsPortsAreTheEvenOnesFrom390hTo398h) {
  struct Case {
    uint16_t port;
    bool card;
  };
  // Besides the odd addresses between, the even neighbours 38Eh and 39Ah test both ends of the
  // range, and 190h is 390h without bit 9, which a comparison of the low bits alone would accept.
  const Case cases[] = {
      {0x390, true},  {0x392, true},  {0x394, true},   {0x396, true},  {0x398, true},
      {0x391, false}, {0x397, false}, {0x38E, false},  {0x39A, false}, {0x3A0, false},
      {0x000, false}, {0x190, false}, {0xFFFF, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(X86Ports::IsCardPort(c.port), c.card) << std::hex << c.port;
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor
