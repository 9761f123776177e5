#include "trap/port_instruction.h"

namespace kavor::trap {

namespace {

// The x86 limit on an instruction's length; more prefixes than this fault differently.
constexpr size_t kMaxLength = 15;

bool IsPrefix(uint8_t byte) {
  switch (byte) {
    case 0x66:  // operand size
    case 0x67:  // address size
    case 0xF0:  // lock
    case 0xF2:  // repne
    case 0xF3:  // rep
    case 0x2E:  // segment overrides
    case 0x36:
    case 0x3E:
    case 0x26:
    case 0x64:
    case 0x65:
      return true;
    default:
      return byte >= 0x40 && byte <= 0x4F;  // REX
  }
}

}  // namespace

std::optional<PortInstruction> DecodePortInstruction(std::span<const uint8_t> code) {
  size_t at = 0;
  while (at < code.size() && at < kMaxLength && IsPrefix(code[at])) ++at;
  if (at >= code.size() || at >= kMaxLength) return std::nullopt;
  const int opcode_end = static_cast<int>(at) + 1;
  switch (code[at]) {
    case 0xEC:
      return PortInstruction{false, std::nullopt, opcode_end};
    case 0xEE:
      return PortInstruction{true, std::nullopt, opcode_end};
    case 0xE4:
    case 0xE6:
      if (at + 1 >= code.size() || at + 2 > kMaxLength) return std::nullopt;
      return PortInstruction{code[at] == 0xE6, code[at + 1], opcode_end + 1};
    default:
      return std::nullopt;
  }
}

}  // namespace kavor::trap
