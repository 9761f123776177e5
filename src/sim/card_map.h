// The programmer card as the simulator builds it: its five ports, the bits of its three
// write-only latches, how latch B's layout code wires the socket, and the timing of its bus
// and address counter. This is the card's own description, kept apart from the program's
// reading of it, so that a misread bit in the program shows up as a fault here.
#pragma once

#include <array>
#include <cstdint>

namespace kavor::sim {

// Ports: the card decodes 390h to 399h and answers at the even addresses only.
inline constexpr uint16_t kDataInPort = 0x390;   // read: the socket data lines
inline constexpr uint16_t kDataOutPort = 0x392;  // write: the data output latch
inline constexpr uint16_t kLatchAPort = 0x394;   // write; read: the presence answer
inline constexpr uint16_t kLatchBPort = 0x396;   // write
inline constexpr uint16_t kLatchCPort = 0x398;   // write: chip enables, one line per socket

// Latch A.
inline constexpr uint8_t kClockBit = 1 << 0;      // address counter clock, counts on falling edges
inline constexpr uint8_t kResetBit = 1 << 1;      // high holds the counter at 0
inline constexpr uint8_t kVppIdleBit = 1 << 2;    // Vpp pin at the read level
inline constexpr uint8_t kPgmBit = 1 << 3;        // program line, active low
inline constexpr uint8_t kVppSwitchBit = 1 << 4;  // programming voltage onto the socket
inline constexpr uint8_t kVpp21Bit = 1 << 5;      // level 21 V
inline constexpr uint8_t kVpp25Bit = 1 << 6;      // level 25 V (neither: 12.5 V)
inline constexpr uint8_t kVcc6Bit = 1 << 7;       // 6 V supply

// Latch B.
inline constexpr uint8_t kLayoutBits = 0x0F;  // socket wiring code
inline constexpr uint8_t kOeBit = 1 << 6;     // output enable of the sockets, active low
inline constexpr uint8_t kDriveBit = 1 << 7;  // the card drives the data lines, active low

// Power-up state of the latches: counter in reset, nothing switched on, no socket enabled.
inline constexpr uint8_t kPowerUpA = 0x0F;
inline constexpr uint8_t kPowerUpB = 0xFF;
inline constexpr uint8_t kPowerUpC = 0xFF;

// Latch A's port when the card is there; 6Fh is what the bus floats to without a card.
inline constexpr uint8_t kPresentAnswer = 0xFF;
inline constexpr uint8_t kAbsentAnswer = 0x6F;

// The package pin-outs the socket can be wired for.
enum class Pinout { k2716, k2732, k2764, k27128, k27256, k27512, k27101, k27100 };

// The pin-out each layout code 1 to 8 wires the socket for (code - 1 indexes the table);
// codes 0 and 9 to 15 wire it for nothing.
inline constexpr std::array<Pinout, 8> kLayoutPinouts{
    Pinout::k2716,  Pinout::k2732,  Pinout::k2764,  Pinout::k27128,
    Pinout::k27256, Pinout::k27512, Pinout::k27101, Pinout::k27100};

// The address counter: 17 ripple stages of about 45 ns each (CMOS counters of the card's
// era), so the last address line settles 765 ns after the clock's falling edge.
inline constexpr int kCounterStages = 17;
inline constexpr int32_t kCounterMask = (1 << kCounterStages) - 1;
inline constexpr int64_t kCounterRippleNs = kCounterStages * 45;

// One 8-bit ISA I/O cycle: every port access takes 1 us of bus time. A write takes hold at
// the end of its cycle; a read takes the data lines 500 ns into its own cycle, when the
// card's bus buffer latches them.
inline constexpr int64_t kIoCycleNs = 1000;
inline constexpr int64_t kReadSampleNs = 500;

}  // namespace kavor::sim
