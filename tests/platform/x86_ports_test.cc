/*
 * Asks for the card's ports on the running machine and checks the refusal text piece by piece,
 * then checks which port numbers count as the card's.
 */
#include "platform/x86_ports.h"

#include <gtest/gtest.h>

#include <string>

namespace kavor {
namespace {

TEST(X86PortsTest, WithoutPortAccessSaysInOneLineWhichPortsWhyAndHow) {
  const Result<std::unique_ptr<X86Ports>> ports = X86Ports::Open();
  // With port access there is no message to read, so the text is checked on hosts that refuse.
  if (ports) GTEST_SKIP() << "this machine grants the card's ports";
  const std::string& error = ports.message();

  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_NE(error.find("390h-398h"), std::string::npos) << error;
  EXPECT_NE(error.find("ioperm: "), std::string::npos) << error;
  EXPECT_NE(error.find("/dev/port: "), std::string::npos) << error;
  EXPECT_NE(error.find("root or CAP_SYS_RAWIO"), std::string::npos) << error;
  EXPECT_NE(error.find("setcap cap_sys_rawio+ep "), std::string::npos) << error;
}

TEST(X86PortsTest, TheCardsPortsAreTheEvenOnesFrom390hTo398h) {
  struct Case {
    uint16_t port;
    bool card;
  };
  // The false rows take odd ports inside the range, the even ones just outside it, and some far
  // away.
  const Case cases[] = {
      {0x390, true},  {0x392, true},  {0x394, true},   {0x396, true},  {0x398, true},
      {0x391, false}, {0x397, false}, {0x38E, false},  {0x39A, false}, {0x3A0, false},
      {0x000, false}, {0x190, false}, {0xFFFF, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(X86Ports::IsCardPort(c.port), c.card) << std::hex << c.port;
  }
}

}  // namespace
}  // namespace kavor
