// The instructions the port trap serves, and those it leaves to the program's own fault.
#include "trap/port_instruction.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavor::trap {
namespace {
namespace KAVOR_UNITY_ID {

// `expected` gives direction (true for OUT), port and length in bytes, prefixes included. Its port
// is empty when DX holds the port, and `expected` itself is empty when the decoder must refuse the
// code.
struct Case {
  std::string what;
  std::vector<uint8_t> code;
  std::optional<PortInstruction> expected;
};

TEST(PortInstructionTest, OnlyByteWideInAndOutAreServed) {
  // Bytes after the instruction must not count: EC 90 has length 1. In 2E 66 E4 92 two prefixes,
  // the opcode and the port byte make length 4, port 92h. 3Fh and 50h lie just outside the REX
  // range 40h to 4Fh. The last case puts the opcode behind 15 prefixes, as byte 16, where x86
  // allows an instruction 15 bytes.
  const std::vector<Case> cases{
      {"in al,dx", {0xEC, 0x90}, PortInstruction{false, std::nullopt, 1}},
      {"out dx,al", {0xEE, 0x90}, PortInstruction{true, std::nullopt, 1}},
      {"in al,imm8", {0xE4, 0x80, 0x90}, PortInstruction{false, 0x80, 2}},
      {"out imm8,al", {0xE6, 0x61}, PortInstruction{true, 0x61, 2}},
      {"an operand-size prefix", {0x66, 0xEE}, PortInstruction{true, std::nullopt, 2}},
      {"a REX prefix", {0x48, 0xEC}, PortInstruction{false, std::nullopt, 2}},
      {"the first REX prefix, 40h", {0x40, 0xEE}, PortInstruction{true, std::nullopt, 2}},
      {"the last REX prefix, 4Fh", {0x4F, 0xE6, 0x61}, PortInstruction{true, 0x61, 3}},
      {"50h (push) is no prefix", {0x50, 0xEC}, std::nullopt},
      {"3Fh is no prefix", {0x3F, 0xEC}, std::nullopt},
      {"a segment and an operand-size prefix",
       {0x2E, 0x66, 0xE4, 0x92},
       PortInstruction{false, 0x92, 4}},
      {"in ax/eax,dx", {0xED}, std::nullopt},
      {"out dx,ax/eax", {0x66, 0xEF}, std::nullopt},
      {"in eax,imm8", {0xE5, 0x80}, std::nullopt},
      {"out imm8,eax", {0xE7, 0x80}, std::nullopt},
      {"insb", {0x6C}, std::nullopt},
      {"rep outsb", {0xF3, 0x6E}, std::nullopt},
      {"a load", {0x8B, 0x07}, std::nullopt},
      {"in al,imm8 without its port byte", {0xE4}, std::nullopt},
      {"prefixes only", {0x66, 0x66}, std::nullopt},
      {"nothing", {}, std::nullopt},
      {"more prefixes than an instruction may have",
       {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
        0xEC},
       std::nullopt},
  };
  for (const Case& test : cases) {
    const std::optional<PortInstruction> got = DecodePortInstruction(test.code);
    // Ends the test at the first disagreement, so that below this line either both values exist or
    // neither does, and both can be dereferenced after the check of `got`.
    ASSERT_EQ(got.has_value(), test.expected.has_value()) << test.what;
    if (!got) continue;
    EXPECT_EQ(got->write, test.expected->write) << test.what;
    EXPECT_EQ(got->port, test.expected->port) << test.what;
    EXPECT_EQ(got->length, test.expected->length) << test.what;
  }
}

}  // namespace KAVOR_UNITY_ID
}  // namespace
}  // namespace kavor::trap
