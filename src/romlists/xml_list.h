// The XML lists: MAME's software lists (<softwarelist>, its <software> the sets, the <rom>s
// of their data areas the ROMs), Logiqx XML DATs (<datafile>, its <game>s or <machine>s)
// and MAME's own machine list (-listxml: <mame>, its <machine>s).
//
// Read as a stream by libxml2's reader, which never touches the network or a file other
// than the list (every external entity and DTD is refused) and never expands an entity; a
// list that declares entities of its own is refused before any is used, so that an entity
// bomb ("billion laughs") costs nothing.
#pragma once

#include "romlists/list_builder.h"
#include "romlists/list_stream.h"
#include "system/result.h"

namespace kavor::romlists {

// Reads the XML list from the stream's start into the builder. A document that is not
// well-formed, declares entities or has another root fails with a message that begins with
// the stream's path (and names the line).
Status ReadXmlList(ListStream& stream, ListBuilder& builder);

}  // namespace kavor::romlists
