// The card's register map: port offsets from the base and the latch bits the system uses.
#pragma once

#include <cstdint>

namespace kavor {

inline constexpr int32_t kCardBase = 0x390;

enum PortOffset : uint16_t {
  kDataInOffset = 0,
  kDataOutOffset = 2,
  kControlAOffset = 4,
  kControlBOffset = 6,
  kControlCOffset = 8,
};

// Latch A.
inline constexpr uint8_t kCounterClock = 1 << 0;
inline constexpr uint8_t kCounterReset = 1 << 1;
inline constexpr uint8_t kVppIdle = 1 << 2;
inline constexpr uint8_t kProgramLine = 1 << 3;
inline constexpr uint8_t kVppSwitch = 1 << 4;
inline constexpr uint8_t kVpp21Select = 1 << 5;
inline constexpr uint8_t kVpp25Select = 1 << 6;
inline constexpr uint8_t kVcc6Switch = 1 << 7;

// Latch B.
inline constexpr uint8_t kSocketLayoutMask = 0x0F;
inline constexpr uint8_t kOutputEnable = 1 << 6;  // active low
inline constexpr uint8_t kDataDrive = 1 << 7;     // active low

// Idle values written by the bring-up and before every type configuration.
inline constexpr uint8_t kIdleA = 0x0F;
inline constexpr uint8_t kIdleB = 0xFF;
inline constexpr uint8_t kIdleC = 0xFF;

// The presence test reads this from latch A's port when the card does not answer.
inline constexpr uint8_t kNoCardAnswer = 0x6F;

// Counting-wait lengths: after each address step, and the shortest program pulse.
inline constexpr int kAddressSettleSteps = 39;
inline constexpr int kShortPauseSteps = 9;

}  // namespace kavor
