/*
 * Runs the read, check and program passes by moving three things in step: the card's address
 * counter, s.Address and the buffer position. Each pass seeks the buffer, brings the counter to
 * EpromStart, then handles one byte per turn and advances all three that it uses. The order within
 * a turn matters, since the data must be taken before NextAddress. LastByteAsked comes first in
 * each turn, so a stop request still lets the current byte finish.
 */
#include "engine/passes.h"

#include "buffer/check_sum.h"
#include "buffer/walk.h"
#include "card/card.h"
#include "card/program_cycle.h"
#include "card/type_config.h"
#include "types/catalogue.h"

namespace kavor {

namespace {

// The observer is told of the byte at Address, then asked whether it is to be the last.
bool LastByteAsked(const GlobalState& s, PassObserver& observer) {
  observer.OnByte(s.Address);
  return observer.StopRequested();
}

// Trial pulses until socket 1 reads DataByte back, then the closing pulse: the trial pulses
// given, and whether the byte took.
bool ProgramDataByte(Context& c, int& trial_pulses) {
  GlobalState& s = c.state;
  for (trial_pulses = 1; trial_pulses <= kMaxTrialPulses; ++trial_pulses) {
    WriteData(c, s.DataByte);
    s.PulsePass = kTrialPulse;
    ProgramByte(c);
    // The mask keeps the low byte, as DataByte is compared as a byte value.
    if ((s.ReadBack & 0xFF) == s.DataByte) {
      s.PulsePass = kClosingPulse;
      ProgramByte(c);
      return true;
    }
  }
  // The loop leaves the count at 11 after ten failed pulses; this brings it back to the number
  // given.
  trial_pulses = kMaxTrialPulses;
  return false;
}

}  // namespace

void StartSocketRead(Context& c, int socket) {
  GlobalState& s = c.state;
  BeginRead(c);
  s.Socket = static_cast<int16_t>(socket);
  SelectSocket(c);
  StepToEpromStart(c);
}

void StepToEpromStart(Context& c) {
  GlobalState& s = c.state;
  for (s.Address = 0; s.Address < s.EpromStart; ++s.Address) NextAddress(c);
}

ReadEnd ReadRange(Context& c, PassObserver& observer) {
  GlobalState& s = c.state;
  SeekBuffer(c, s.BufferStart);
  ReadEnd end;
  StartSocketRead(c, 0);
  bool last = false;
  while (!last && s.Address <= s.EpromEnd) {
    last = LastByteAsked(s, observer);
    SetWalkByte(c, ReadData(c));
    end.check_sum = AddToCheckSum(end.check_sum, ReadData(c));
    ++s.Address;
    StepBuffer(c);
    NextAddress(c);
  }
  ReleaseCard(c);
  // Judged by the address and not by the stop: a stop asked at EpromEnd itself still leaves
  // Address one past the end, and the read counts as complete.
  end.completed = s.Address > s.EpromEnd;
  return end;
}

bool CheckSocket(Context& c, std::optional<int32_t> buffer_start, PassObserver& observer) {
  GlobalState& s = c.state;
  if (buffer_start) SeekBuffer(c, *buffer_start);
  s.Valid = true;
  s.ErrorCount = 0;
  StartSocketRead(c, s.SocketNumber);
  bool last = false;
  for (; !last && s.Address <= s.EpromEnd; ++s.Address) {
    last = LastByteAsked(s, observer);
    const uint8_t read = ReadData(c);
    // Without a buffer start the buffer is neither read nor stepped, and erased bytes are expected
    // throughout.
    const uint8_t expected = buffer_start ? WalkByte(c) : kErased;
    if (read != expected) {
      s.Valid = false;
      ++s.ErrorCount;
      observer.OnDifference(s.SocketNumber, s.Address, expected, read);
    }
    if (buffer_start) StepBuffer(c);
    NextAddress(c);
  }
  ReleaseCard(c);
  return s.Address > s.EpromEnd;
}

GangEnd CheckGang(Context& c, std::optional<int32_t> buffer_start, PassObserver& observer) {
  GlobalState& s = c.state;
  GangEnd end;
  for (s.SocketNumber = 0; s.SocketNumber < s.GangSize; ++s.SocketNumber) {
    end.completed = CheckSocket(c, buffer_start, observer);
    // Leaves before all_ok takes in the unfinished socket, so all_ok speaks for fully checked
    // sockets and must be read together with completed.
    if (!end.completed) break;
    end.all_ok = end.all_ok && s.Valid;
    observer.OnSocketChecked(s);
  }
  return end;
}

ProgramEnd ProgramRange(Context& c, PassObserver& observer) {
  GlobalState& s = c.state;
  SeekBuffer(c, s.BufferStart);
  s.BufferAddress = s.BufferStart;
  // StepToEpromStart counts from 0, so the counter has to be reset before it.
  ResetAddress(c);
  EnterProgramMode(c);
  StepToEpromStart(c);
  observer.OnProgrammingStarted();
  ProgramEnd end = ProgramEnd::kCompleted;
  for (; end == ProgramEnd::kCompleted && s.Address <= s.EpromEnd; ++s.Address) {
    // Sets the result but does not leave the turn: this byte still gets its pulses, and the loop
    // condition ends the pass afterwards. If the byte then fails, kByteFailed replaces kStopped.
    if (LastByteAsked(s, observer)) end = ProgramEnd::kStopped;
    s.DataByte = WalkByte(c);
    // FFh is the erased state and pulses can only clear bits, so such a byte is skipped and
    // OnByteProgrammed is not called for it.
    if (s.DataByte != kErased) {
      int trial_pulses = 0;
      const bool took = ProgramDataByte(c, trial_pulses);
      observer.OnByteProgrammed(s.Address, trial_pulses, took);
      if (!took) end = ProgramEnd::kByteFailed;
    }
    StepBuffer(c);
    NextAddress(c);
  }
  // Reached from all three ends of the loop, so the voltage does not stay on after a stop or a
  // failed byte.
  VppOff(c);
  return end;
}

}  // namespace kavor
