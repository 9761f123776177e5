// The card operations out of which every read, blank-check, verify and program sequence is
// built. The three control latches are write-only: every change goes through its shadow in
// the record, and each operation issues its writes back to back in a fixed order.
#pragma once

#include <cstdint>

#include "state/context.h"

namespace kavor {

enum class Latch { kA, kB, kC };

// Writes `value` to a latch and keeps it as the latch's shadow.
void WriteLatch(Context& c, Latch latch, uint8_t value);
// The shadow of a latch (its last value written).
uint8_t LatchShadow(const Context& c, Latch latch);

// What shows the card's port base where the program has a screen: called by InitCard once
// PortBase is set, before its wait.
using PortBaseShown = void (*)(Context&);
// Bring-up: the port base parsed from the text "390" into PortBase (Valid the parser's
// verdict) and shown by `show`, one second's wait, port numbers, idle latches.
void InitCard(Context& c, PortBaseShown show = nullptr);
// The presence test: false when latch A's port reads 6Fh.
bool CardAnswers(Context& c);

void ResetAddress(Context& c);
void BeginRead(Context& c);
void NextAddress(Context& c);
void ReleaseCard(Context& c);
// Enables the one socket whose index (0 to 7) is in Socket, which then holds its mask.
void SelectSocket(Context& c);
// SelectSocket for the socket with index `socket` (0 to 7), kept in Socket as SelectSocket takes
// it.
void SelectSocketAt(Context& c, int socket);
void ShortPause(Context& c);
void DataDriveOn(Context& c);
void DataDriveOff(Context& c);
void OutputsOn(Context& c);
void OutputsOff(Context& c);
void ChipEnablesHigh(Context& c);
void ChipEnablesLow(Context& c);
// Socket 1's chip enable alone low (C=FEh), for the read-back of the program cycle.
void ChipEnableFirst(Context& c);
void Vcc6On(Context& c);
void Vcc6Off(Context& c);
void ProgramLineLow(Context& c);
void ProgramLineHigh(Context& c);
void VppSwitchOn(Context& c);
void VppSwitchOff(Context& c);

// The byte on the socket data lines, and the byte the card drives onto them.
uint8_t ReadData(Context& c);
void WriteData(Context& c, uint8_t value);

}  // namespace kavor
