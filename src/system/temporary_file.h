// The hidden new file of a replacement in progress, which no end of the program may leave
// behind: the end handlers (a signal, an uncaught exception) and exit() remove it, so that
// only SIGKILL can. One at a time, as the programs replace one file at a time.
#pragma once

#include <string>

namespace kavor {

// Creates a new file from `path_template` (ending in XXXXXX, replaced by the name made),
// open for reading and writing and closed on exec, and keeps its name for RemoveTemporaryFile.
// No signal comes between the file's creation and the keeping of its name. The descriptor,
// or -1 with errno set.
int CreateTemporaryFile(std::string& path_template);

// The kept file has been renamed or removed: nothing is left to remove.
void ForgetTemporaryFile();

// Removes the kept file, if there is one. Async-signal-safe: an end handler calls it.
void RemoveTemporaryFile();

}  // namespace kavor
