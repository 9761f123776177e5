// The buffer walk: a position in the 128 KiB buffer held as bank segment and offset, moved
// from the lower bank (segment 4000h) to the upper one (5000h) by the offset alone. Every
// operation that reads or writes the buffer byte by byte goes through it.
#pragma once

#include <cstdint>

#include "state/context.h"

namespace kavor {

// The segments of the two banks; BufferSegment holds the lower one.
inline constexpr int32_t kLowerBankSegment = 0x4000;
inline constexpr int32_t kUpperBankSegment = 0x5000;
inline constexpr int32_t kBankSize = 0x10000;
// A bank is 10000h bytes, 1000h paragraphs of 16 bytes.
inline constexpr int32_t kBankSegmentStep = kBankSize / 16;

// Starts a walk at a buffer address (0 to 1FFFFh): BankSegment and BankOffset.
// Any other address is a programming error (BufferRangeError).
void SeekBuffer(Context& c, int32_t address);
// Moves the walk on by one byte; past offset FFFFh it goes on in the next bank.
void StepBuffer(Context& c);

// The buffer address of the walk position. It may lie past the buffer's end between steps;
// only an access there is an error.
int32_t WalkAddress(const GlobalState& s);
// The byte at the walk position; a position outside the buffer throws BufferRangeError.
uint8_t WalkByte(const Context& c);
void SetWalkByte(Context& c, uint8_t value);

}  // namespace kavor
