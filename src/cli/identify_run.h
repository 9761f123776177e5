// kavor identify: the ROM lists of a request loaded (before the card is touched, so that a
// list that cannot be found is refused first), and a file's bytes identified without a card.
#pragma once

#include <memory>
#include <optional>

#include "cli/identification.h"
#include "cli/request.h"
#include "cli/run.h"
#include "romlists/list_sources.h"

namespace kavor::cli {

// The lists of the request's --lists, else the environment's places, or the exit status of
// their refusal, told on `err`: 2 where no list is found or a list named is not there, 3
// where none of them could be read.
struct ListsLoad {
  std::shared_ptr<const LoadedLists> lists;
  int exit_code = kExitOk;
};
ListsLoad LoadLists(const Request& request, const romlists::ListEnvironment& environment,
                    Streams& io);

// The exit status of an identification: 0 where a ROM of the lists was found, 1 where none.
int IdentifiedExitCode(const Identified& identified);

// identify FILE: the file's bytes, from its lowest address to its highest (FFh in its gaps),
// against the lists; reported as the other commands report. 2 for a file that cannot be
// done, 3 for one that cannot be read or a report that cannot go out.
int IdentifyFile(const Request& request, const romlists::ListEnvironment& environment, Streams& io);

}  // namespace kavor::cli
