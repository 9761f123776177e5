// The index of a set of list files, loaded from its cache where the cache was made from
// exactly those files as they are now (their paths, sizes and modification times), else
// made by reading every list and then cached for the next time. Reading all of MAME's
// software lists takes seconds; loading their cache takes one read.
#pragma once

#include <string>
#include <vector>

#include "romlists/list_builder.h"
#include "romlists/rom_index.h"
#include "system/result.h"

namespace kavor::romlists {

// How the index came to be, for the report and the tests.
struct IndexLoad {
  bool from_cache = false;  // loaded from the cache; else the lists were read
  std::string cache_file;   // the cache looked for; empty without a cache folder
  // Why the cache was not used ("no cache yet", "made from other lists or older ones", "the
  // cache is damaged: ..."); empty where it was used.
  std::string cache_note;
  bool cache_written = false;  // the lists were read and their index cached
  // Each list that could not be read, with the reason (from the cache too, for the lists it
  // was made without), and a cache that could not be written.
  std::vector<std::string> warnings;
  // Why the index read could not be cached; empty where it was, or the cache was used.
  std::string not_cached;
  ListCounts counts;  // what the lists' reading added and left out
};

// The file of the cache in its folder.
std::string CacheFileIn(const std::string& cache_folder);

// The index of `files` (list_sources.h finds them), finished. With a cache folder (empty for
// none), a cache made from exactly these files is loaded, checked whole; else every file is
// read, a file that fails is a warning and the others are used, and the index is written to
// the cache (a new file put in place by renaming; the folder made, 0700, where missing),
// which may fail without failing this. Fails only when no list could be read.
Result<RomIndex> LoadRomIndex(const std::vector<std::string>& files,
                              const std::string& cache_folder, IndexLoad& load);

}  // namespace kavor::romlists
