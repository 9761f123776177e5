// One list file of known ROMs read into the index, its format told by its content and not
// by its name: a MAME software list or a Logiqx XML DAT (xml_list.h), or a clrmamepro text
// DAT (clrmamepro_list.h).
#pragma once

#include <string>

#include "romlists/list_builder.h"
#include "romlists/rom_index.h"
#include "system/result.h"

namespace kavor::romlists {

// Reads the list at `path` into `index` (its sets and ROMs after those already there; the
// index needs Finish() before it is searched), what it added and left out added to `counts`.
// Entries that cannot be used are skipped and counted: a ROM never dumped, one with no CRC-32, a
// malformed one (a missing or bad size, a bad CRC-32 or SHA-1). A file that cannot be read, is none
// of the formats or breaks off fails, with a message that begins with the path; the index is then
// left as it was before.
Status ReadRomList(const std::string& path, RomIndex& index, ListCounts& counts);
Status ReadRomList(const std::string& path, RomIndex& index);

}  // namespace kavor::romlists
