/*
 * Turns card operations into port accesses, with the last value of each control latch kept in the
 * record as its shadow. Most latch A and B operations clear or set bits in a shadow and leave the
 * rest alone, while latch C is replaced whole. InitCard has to run first, because the other
 * functions take their port numbers from the record. A read then opens with BeginRead, moves on
 * with NextAddress and ends with ReleaseCard.
 */
#include "card/card.h"

#include <initializer_list>
#include <string>

#include "card/registers.h"
#include "state/hex_digits.h"

namespace kavor {

namespace {

// Each latch's shadow and port number in the record, by Latch.
constexpr int16_t GlobalState::*kShadows[] = {&GlobalState::ControlA, &GlobalState::ControlB,
                                              &GlobalState::ControlC};
constexpr int16_t GlobalState::*kPorts[] = {&GlobalState::ControlPortA, &GlobalState::ControlPortB,
                                            &GlobalState::ControlPortC};

// One latch write: the shadow with some bits cleared and others set.
struct BitChange {
  Latch latch;
  uint8_t clear;
  uint8_t set;
};

// The shadow is read afresh for each entry, so a later write builds on the one before it. A bit
// named in both masks ends up set.
void Apply(Context& c, std::initializer_list<BitChange> writes) {
  for (const BitChange& w : writes) {
    const uint8_t old = LatchShadow(c, w.latch);
    WriteLatch(c, w.latch, static_cast<uint8_t>((old & ~w.clear) | w.set));
  }
}

constexpr uint8_t kCounterBits = kCounterClock | kCounterReset;

}  // namespace

// The shadow changes only after the port write, so an Out that throws leaves the old value in it.
void WriteLatch(Context& c, Latch latch, uint8_t value) {
  const auto index = static_cast<size_t>(latch);
  c.ports.Out(static_cast<uint16_t>(c.state.*kPorts[index]), value);
  c.state.*kShadows[index] = value;
}

uint8_t LatchShadow(const Context& c, Latch latch) {
  return static_cast<uint8_t>(c.state.*kShadows[static_cast<size_t>(latch)] & 0xFF);
}

void InitCard(Context& c, PortBaseShown show) {
  GlobalState& s = c.state;
  s.HexLine = "390";
  const std::optional<int32_t> base = ParseHexDigits(s.HexLine.str());
  s.Valid = base.has_value();
  s.PortBase = base.value_or(0);
  if (show != nullptr) show(c);
  c.clock.DelayMs(1000);
  // With base 390h the data ports are 390h and 392h, the latches 394h, 396h and 398h.
  s.DataInPort = static_cast<int16_t>(s.PortBase + kDataInOffset);
  s.DataOutPort = static_cast<int16_t>(s.PortBase + kDataOutOffset);
  s.ControlPortA = static_cast<int16_t>(s.PortBase + kControlAOffset);
  s.ControlPortB = static_cast<int16_t>(s.PortBase + kControlBOffset);
  s.ControlPortC = static_cast<int16_t>(s.PortBase + kControlCOffset);
  WriteLatch(c, Latch::kA, kIdleA);
  WriteLatch(c, Latch::kB, kIdleB);
  WriteLatch(c, Latch::kC, kIdleC);
}

bool CardAnswers(Context& c) {
  return c.ports.In(static_cast<uint16_t>(c.state.ControlPortA)) != kNoCardAnswer;
}

// Pulses the reset bit with the clock low, then leaves both low so that counting can start: from
// idle, A goes 0Fh, 0Eh, 0Ch.
void ResetAddress(Context& c) {
  Apply(c, {{Latch::kA, kCounterClock, kCounterReset}, {Latch::kA, kCounterBits, 0}});
}

void BeginRead(Context& c) {
  OutputsOn(c);
  ResetAddress(c);
}

void NextAddress(Context& c) {
  Apply(c, {{Latch::kA, 0, kCounterClock}, {Latch::kA, kCounterClock, 0}});
  c.clock.Count(kAddressSettleSteps);
}

// Outputs go off before the counter is put back into reset and the sockets are disabled.
void ReleaseCard(Context& c) {
  Apply(c, {{Latch::kB, 0, kOutputEnable}, {Latch::kA, 0, kCounterBits}});
  ChipEnablesHigh(c);
}

// Index 2 gives mask 04h and C=FBh, since chip enables are active low; an index outside 0 to 7
// disables every socket. Socket must be set again before each call, because the mask has replaced
// the index.
void SelectSocket(Context& c) {
  const int index = c.state.Socket;
  const uint8_t mask = index >= 0 && index < 8 ? static_cast<uint8_t>(1u << index) : 0;
  c.state.Socket = mask;
  WriteLatch(c, Latch::kC, static_cast<uint8_t>(~mask));
}

void SelectSocketAt(Context& c, int socket) {
  c.state.Socket = static_cast<int16_t>(socket);
  SelectSocket(c);
}

void ShortPause(Context& c) {
  c.clock.Count(kShortPauseSteps);
}

// Active low, so the bit is cleared to switch the drive on.
void DataDriveOn(Context& c) {
  Apply(c, {{Latch::kB, kDataDrive, 0}});
}
void DataDriveOff(Context& c) {
  Apply(c, {{Latch::kB, 0, kDataDrive}});
}
void OutputsOn(Context& c) {
  Apply(c, {{Latch::kB, kOutputEnable, 0}});
}
void OutputsOff(Context& c) {
  Apply(c, {{Latch::kB, 0, kOutputEnable}});
}
void ChipEnablesHigh(Context& c) {
  WriteLatch(c, Latch::kC, 0xFF);
}
void ChipEnablesLow(Context& c) {
  WriteLatch(c, Latch::kC, 0x00);
}
void ChipEnableFirst(Context& c) {
  WriteLatch(c, Latch::kC, 0xFE);
}
void Vcc6On(Context& c) {
  Apply(c, {{Latch::kA, 0, kVcc6Switch}});
}
void Vcc6Off(Context& c) {
  Apply(c, {{Latch::kA, kVcc6Switch, 0}});
}
void ProgramLineLow(Context& c) {
  Apply(c, {{Latch::kA, kProgramLine, 0}});
}
void ProgramLineHigh(Context& c) {
  Apply(c, {{Latch::kA, 0, kProgramLine}});
}
void VppSwitchOn(Context& c) {
  Apply(c, {{Latch::kA, 0, kVppSwitch}});
}
void VppSwitchOff(Context& c) {
  Apply(c, {{Latch::kA, kVppSwitch, 0}});
}

uint8_t ReadData(Context& c) {
  return c.ports.In(static_cast<uint16_t>(c.state.DataInPort));
}

void WriteData(Context& c, uint8_t value) {
  c.ports.Out(static_cast<uint16_t>(c.state.DataOutPort), value);
}

}  // namespace kavor
