// The file a replacement writes over in place, from its first byte to the end of that write,
// which an end of the program in between leaves partly written: the end by a signal or an
// uncaught exception says so on standard error once the terminal is given back
// (program_end.h). One at a time, as the programs replace one file at a time.
#pragma once

#include <string>

namespace kavor {

// The file `name` is being written over in place from now on.
void KeepPartlyWritten(const std::string& name);

// Its write in place has ended, whether whole or not: nothing is left to tell.
void ForgetPartlyWritten();

// "<program>: '<name>' was left partly written by the end of the program; save it again" on
// standard error, when a file is kept. Async-signal-safe: an end handler calls it.
void TellPartlyWritten();

}  // namespace kavor
