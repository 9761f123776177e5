// The one record of a running program. Operations exchange the range, the type, the gang
// size, the speed, the check sum, flags and the last key through its fields. The fields keep
// the programs' own CamelCase names, as the operations do, each one value wherever it is used.
#pragma once

#include <cstdint>
#include <string>

#include "state/bounded_text.h"

namespace kavor {

// The two values of Speed.
inline constexpr int16_t kNormalSpeed = 1;
inline constexpr int16_t kFastSpeed = 2;

// The program pulse of a speed, from the type's BasePulse: half of it at Fast.
constexpr int16_t SpeedPulseFor(int16_t speed, int16_t base_pulse) {
  return static_cast<int16_t>(speed == kFastSpeed ? base_pulse / 2 : base_pulse);
}

struct GlobalState {
  BoundedText<10> HexLine;
  BoundedText<6> TypeName;
  BoundedText<6> VppLabel;
  BoundedText<20> FileName;
  std::string TextLine;
  int16_t Counter = 0;
  int16_t LineRow = 0;
  int16_t LineLength = 0;
  int32_t PortBase = 0;
  int32_t EpromTop = 0;
  uint8_t Key = 0;
  uint8_t DataByte = 0;
  uint8_t PulsePass = 0;
  int16_t ReadBack = 0;
  bool Valid = false;
  bool Proceed = false;
  int16_t TypeIndex = 0;
  int16_t EntryColumn = 0;
  int16_t EntryRow = 0;
  int32_t BufferAddress = 0;
  int32_t BufferStart = 0;
  int32_t RangeStart = 0;
  int32_t RangeEnd = 0;
  int32_t BufferSegment = 0;
  int32_t BankSegment = 0;
  int32_t BankOffset = 0;
  int32_t EpromStart = 0;
  int32_t EpromEnd = 0;
  int32_t MemSegment = 0;
  int32_t MemOffset = 0;
  int32_t CheckSum = 0;
  int32_t ErrorCount = 0;
  int32_t Address = 0;
  int16_t Speed = 0;
  int16_t PulseLength = 0;
  int16_t BasePulse = 0;
  int16_t SpeedPulse = 0;
  int16_t DataInPort = 0;
  int16_t DataOutPort = 0;
  int16_t ControlPortA = 0;
  int16_t ControlPortB = 0;
  int16_t ControlPortC = 0;
  int16_t ControlA = 0;
  int16_t ControlB = 0;
  int16_t ControlC = 0;
  int16_t Socket = 0;
  uint16_t GangSize = 0;
  uint16_t SocketNumber = 0;
};

}  // namespace kavor
