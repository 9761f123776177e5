// The byte-wide port instructions the trap serves, decoded from the bytes at a faulting
// instruction pointer: IN AL,DX (ECh), OUT DX,AL (EEh), IN AL,imm8 (E4h) and OUT imm8,AL (E6h),
// after any legacy or REX prefixes (which change nothing for a byte access). The word and
// double-word forms and the string forms are not served: the card's ports are byte wide.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kavor::trap {

struct PortInstruction {
  bool write;                   // OUT, else IN
  std::optional<uint8_t> port;  // the immediate port; none: the port is in DX
  int length;                   // the instruction's bytes, prefixes included
};

// The instruction that `code` begins with, or nothing when it is no byte-wide IN or OUT.
std::optional<PortInstruction> DecodePortInstruction(std::span<const uint8_t> code);

}  // namespace kavor::trap
