// The reports of identification: identify FILE's report (a few lines of text, or one JSON
// object with --json, nothing with -q), and the JSON value of an identification, which read's
// JSON report holds under "identification".
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>

#include "cli/identification.h"
#include "cli/request.h"
#include "cli/run.h"

namespace kavor::cli {

// {"lists": files, "roms": n, "from_cache": bool, "not_read": [...], "matches": [...],
//  "guesses_left_out": n, "guesses_by_chance": x}; each match with its list, set and ROM,
// where it is found and what it rests on, every key always there, null where it does not
// apply.
nlohmann::json IdentificationJson(const Identified& identified, const LoadedLists& lists);

// identify FILE's report: the file, its span and sums, and the identification. `lowest` is the
// file's lowest address, where `bytes` begin.
void ReportIdentifiedFile(const std::string& title, uint32_t lowest, std::span<const uint8_t> bytes,
                          const Identified& identified, const LoadedLists& lists,
                          const Request& request, Streams& io);

}  // namespace kavor::cli
