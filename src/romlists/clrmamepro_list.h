// clrmamepro's text DATs: a header block, then a block per set, each a list of keys and
// values in parentheses:
//   clrmamepro ( name "Atari - 2600" description "Atari - 2600" )
//   game ( name "Combat (USA)" description "Combat (USA)"
//          rom ( name "Combat (USA).a26" size 2048 crc 4a2f3b8e sha1 ... ) )
// A value is a bare word or a quoted text (which may hold blanks, \" and \\); a set is a
// game, a machine or a resource; other blocks (emulator, sample, disk...) are passed over.
#pragma once

#include "romlists/list_builder.h"
#include "romlists/list_stream.h"
#include "system/result.h"

namespace kavor::romlists {

// Reads the DAT from the stream's start into the builder. A file whose blocks are not
// balanced, or that has something other than a block at its top, fails with a message that
// begins with the stream's path and names the line.
Status ReadClrmameproList(ListStream& stream, ListBuilder& builder);

}  // namespace kavor::romlists
