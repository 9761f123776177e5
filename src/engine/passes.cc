/*
 * Moves the card's address counter and the buffer's walk forward together, byte by byte, to read,
 * check or program a range. The counter advances one address at a time, so a pass starts it from 0
 * and steps it up to the range's first address before the first byte. A stop request still lets
 * the current byte be handled, and next_address is then one past that byte.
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

// The observer is told of the byte at `address`; true when it asks that the byte be the
// pass's last.
bool TellByteAndAskLast(int32_t address, PassObserver& observer) {
  observer.OnByte(address);
  return observer.StopRequested();
}

// One NextAddress per address below `first`, from a counter at 0.
void StepTo(Context& c, int32_t first) {
  for (int32_t address = 0; address < first; ++address) NextAddress(c);
}

// Brings the counter of the socket with index `socket` (0 to 7) to `first`.
void StartSocketRead(Context& c, int socket, int32_t first) {
  BeginRead(c);
  SelectSocketAt(c, socket);
  StepTo(c, first);
}

// Trial pulses until socket 1 reads `data` back, then the closing pulse: the trial pulses
// given, and whether the byte took.
bool ProgramDataByte(Context& c, uint8_t data, int& trial_pulses) {
  // The count goes back to the caller through the reference: a byte that reads back after the
  // third pulse leaves 3. One that never does gets no closing pulse.
  for (trial_pulses = 1; trial_pulses <= kMaxTrialPulses; ++trial_pulses) {
    WriteData(c, data);
    if (PulseAndReadBack(c, kTrialPulse) == data) {
      PulseAndReadBack(c, kClosingPulse);
      return true;
    }
  }
  // The loop ends with the count one above the limit, 11 for 10 pulses given, so it is set back.
  trial_pulses = kMaxTrialPulses;
  return false;
}

}  // namespace

ReadResult ReadRange(Context& c, const PassJob& job, PassObserver& observer) {
  SeekBuffer(c, job.buffer_start);
  ReadResult result;
  StartSocketRead(c, 0, job.first);
  int32_t address = job.first;
  bool last = false;
  while (!last && address <= job.last) {
    last = TellByteAndAskLast(address, observer);
    SetWalkByte(c, ReadData(c));
    // The sum comes from its own reading, so with a chip that reads unsteadily it can differ from
    // the sum of the bytes stored.
    result.check_sum = AddToCheckSum(result.check_sum, ReadData(c));
    ++address;
    StepBuffer(c);
    NextAddress(c);
  }
  ReleaseCard(c);
  result.next_address = address;
  // Judged by the address, not by the stop: for a range 0 to 3, a stop at address 1 gives
  // next_address 2 and an incomplete read, while a stop at address 3 still completes it.
  result.completed = address > job.last;
  return result;
}

SocketResult CheckSocket(Context& c, const PassJob& job, int socket,
                         std::optional<int32_t> compare_from, PassObserver& observer) {
  // Sought anew for each socket, so that every chip of a gang is compared from the same buffer
  // byte.
  if (compare_from) SeekBuffer(c, *compare_from);
  SocketResult result;
  result.socket = socket;
  StartSocketRead(c, socket, job.first);
  int32_t address = job.first;
  bool last = false;
  for (; !last && address <= job.last; ++address) {
    last = TellByteAndAskLast(address, observer);
    const uint8_t read = ReadData(c);
    const uint8_t expected = compare_from ? WalkByte(c) : kErased;
    if (read != expected) {
      ++result.differences;
      observer.OnDifference(socket, address, expected, read);
    }
    if (compare_from) StepBuffer(c);
    NextAddress(c);
  }
  ReleaseCard(c);
  result.next_address = address;
  result.checked = address > job.last;
  return result;
}

CheckResult CheckGang(Context& c, const PassJob& job, std::optional<int32_t> compare_from,
                      PassObserver& observer) {
  CheckResult result;
  for (int socket = 0; socket < job.gang; ++socket) {
    const SocketResult& checked =
        result.sockets.emplace_back(CheckSocket(c, job, socket, compare_from, observer));
    if (!checked.checked) {
      result.completed = false;
      break;
    }
    // A socket cut short never gets here, so all_ok can stay true after a stop; it has to be read
    // together with completed.
    result.all_ok = result.all_ok && checked.differences == 0;
    observer.OnSocketChecked(checked);
  }
  return result;
}

ProgramResult ProgramRange(Context& c, const PassJob& job, PassObserver& observer) {
  UseSpeed(c, job.speed);
  SeekBuffer(c, job.buffer_start);
  ResetAddress(c);
  EnterProgramMode(c);
  // The stepping counts from 0, so it relies on the address reset above.
  StepTo(c, job.first);
  observer.OnProgrammingStarted();
  ProgramResult result;
  int32_t address = job.first;
  for (; result.end == ProgramEnd::kCompleted && address <= job.last; ++address) {
    if (TellByteAndAskLast(address, observer)) result.end = ProgramEnd::kStopped;
    result.last_byte = WalkByte(c);
    // An FFh byte is passed over without a read back, so this pass does not tell whether the chip
    // holds something else there.
    if (result.last_byte != kErased) {
      int trial_pulses = 0;
      const bool took = ProgramDataByte(c, result.last_byte, trial_pulses);
      ++result.bytes_programmed;
      result.trial_pulses += trial_pulses;
      observer.OnByteProgrammed(address, trial_pulses, took);
      // Set after the stop, so a byte that fails on the stop's own turn ends the pass as
      // kByteFailed.
      if (!took) result.end = ProgramEnd::kByteFailed;
    }
    StepBuffer(c);
    NextAddress(c);
  }
  // The loop has no early return, so a completed, a stopped and a failed pass all switch the
  // voltage off here.
  VppOff(c);
  result.next_address = address;
  return result;
}

}  // namespace kavor
