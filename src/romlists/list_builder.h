// What the readers of the three list formats share: the entries of one list file, as its
// text gives them, checked and put into the index. A set's name, description and ROMs are
// gathered until the set ends, whatever their order in the file, and go into the index
// together; a set with no ROM to index adds nothing. The list itself goes in with its first
// set (or at its end, when it has none).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "romlists/rom_index.h"

namespace kavor::romlists {

// What the reading of a list added and what it left out.
struct ListCounts {
  uint64_t roms = 0;         // ROMs added to the index
  uint64_t sets = 0;         // sets added (those with at least one ROM)
  uint64_t nodumps = 0;      // ROMs the list marks as never dumped: they have no CRC-32
  uint64_t not_indexed = 0;  // entries that are no ROM file with a CRC-32 (MAME's pieces
                             // loaded after another ROM, a file given by MD5 or SHA-1 only)
  uint64_t malformed = 0;    // entries with a missing or bad size, a bad CRC-32 or SHA-1

  ListCounts& operator+=(const ListCounts& other);
};

// One ROM entry's fields as the list writes them; a field the entry lacks is nullopt.
struct RomFields {
  std::optional<std::string> name;
  std::optional<std::string> size;
  std::optional<std::string> crc;
  std::optional<std::string> sha1;
  std::optional<std::string> status;  // "baddump", "nodump", "good", "verified"...
  bool piece = false;  // MAME's loadflag continue, reload, fill or ignore: part of another ROM
};

class ListBuilder {
 public:
  // `file` is the list's file name without its folder; its stem is the list's name where
  // the list has none.
  ListBuilder(RomIndex& index, std::string_view file);

  void SetListName(std::string_view name) { list_name_ = name; }
  void SetListDescription(std::string_view description) { list_description_ = description; }

  // A set begins; the one before, if still open, ends first.
  void BeginSet();
  void SetSetName(std::string_view name) { set_name_ = name; }
  void SetSetDescription(std::string_view description) { set_description_ = description; }
  // One ROM entry of the open set (outside a set it is not indexed); counted either way.
  void AddRom(const RomFields& fields);
  void EndSet();

  // Ends the open set and adds the list if no set has.
  void End();

  const ListCounts& counts() const { return counts_; }

 private:
  struct PendingRom {
    ListedRom rom;
    std::string name;
  };

  // The list's index, added to the index on the first use.
  uint32_t ListIndex();

  RomIndex& index_;
  std::string file_;
  std::string list_name_;
  std::string list_description_;
  std::optional<uint32_t> list_;

  bool in_set_ = false;
  std::string set_name_;
  std::string set_description_;
  std::vector<PendingRom> pending_;

  ListCounts counts_;
};

}  // namespace kavor::romlists
