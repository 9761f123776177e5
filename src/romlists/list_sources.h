// Where the lists of known ROMs are, and where their index is cached. The lists are those
// the user names (--lists, repeatable), else those of KAVOR_ROM_LISTS (paths separated by
// ':'), else the user's own folder ($XDG_DATA_HOME/kavor/lists, by default
// ~/.local/share/kavor/lists) and MAME's software lists as Debian installs them (mame-data:
// /usr/share/games/mame/hash), where each is there. A folder stands for its list files.
// The environment is passed in, not read here, so that the tests can set it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "system/result.h"

namespace kavor::romlists {

// The environment's values that say where the lists and the cache are; an empty one is
// taken as not set.
struct ListEnvironment {
  std::string rom_lists;       // KAVOR_ROM_LISTS
  std::string xdg_data_home;   // XDG_DATA_HOME
  std::string home;            // HOME
  std::string xdg_cache_home;  // XDG_CACHE_HOME
};

// The folder of the user's own lists: $XDG_DATA_HOME/kavor/lists, by default
// ~/.local/share/kavor/lists; none where neither XDG_DATA_HOME nor HOME is an absolute path.
std::string UserListFolder(const ListEnvironment& environment);

// Where Debian's mame-data puts MAME's software lists.
inline constexpr const char* kDebianMameLists = "/usr/share/games/mame/hash";

// The list files, each in its lexically normal form, sorted, each once. A folder's list files are
// its plain files (or links to them) named *.xml or *.dat, in any case; its subfolders are not
// looked into. A path the user gave (with --lists or KAVOR_ROM_LISTS) that is not there, or a
// folder of theirs with no list file, is a failure naming it; a default folder that is not there is
// left out.
Result<std::vector<std::string>> FindListFiles(const std::vector<std::string>& given,
                                               const ListEnvironment& environment,
                                               const std::string& debian_lists = kDebianMameLists);

// The folder of kavor's cache: $XDG_CACHE_HOME/kavor, by default ~/.cache/kavor; empty where
// there is no home to put it in (no cache is then kept). XDG_CACHE_HOME and XDG_DATA_HOME
// count only when absolute, as the XDG base directory rules say.
std::string CacheFolder(const ListEnvironment& environment);

// A list file as the cache tells it from another: its path (made absolute), its size and its
// modification time in nanoseconds of the file clock. A file that cannot be looked at has
// size -1 and time 0, and matches no cache.
struct ListFileStamp {
  std::string path;
  int64_t size = -1;
  int64_t modified = 0;

  bool operator==(const ListFileStamp&) const = default;
};

// The stamps of the files, sorted by path.
std::vector<ListFileStamp> StampsOf(const std::vector<std::string>& files);

// The newest modification time of the files that could be looked at; none without one.
std::optional<int64_t> NewestModification(const std::vector<ListFileStamp>& stamps);

}  // namespace kavor::romlists
