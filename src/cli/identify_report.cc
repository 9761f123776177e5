/*
 * Reports an identification as JSON or as text. ReportIdentifiedFile takes the sums of the file's
 * bytes, then hands the same Identified to IdentificationJson or IdentificationText, so both forms
 * tell of the same matches. MatchJson resolves each match's names through the index in
 * LoadedLists, which must be the one the matches came from. Output is written here but not checked
 * for having gone out; IdentifyFile does that afterwards.
 */
#include "cli/identify_report.h"

#include <nlohmann/json.hpp>

#include "cli/figures.h"
#include "formats/address_text.h"
#include "reports/sums.h"
#include "romlists/rom_index.h"

namespace kavor::cli {

namespace {

using nlohmann::json;

json MatchJson(const romlists::Match& match, const romlists::RomIndex& index) {
  // A default-made json is null; having it as a json value gives both arms of the conditionals
  // below one type.
  const json null;
  const romlists::ListedRom& rom = *match.rom;
  const romlists::RomSet& set = index.set(rom.set);
  const romlists::RomList& list = index.list(set.list);
  const bool one_bit = match.kind == romlists::MatchKind::kOneBitOff;
  // The braces become an object because each element is a pair that begins with a string. The
  // value of "range" begins with a number, so it stays an array, both ends inclusive: 2000h bytes
  // from 2000h give [8192, 16383].
  return {{"list", index.text(list.name)},
          {"list_description", index.text(list.description)},
          {"list_file", index.text(list.file)},
          {"set", index.text(set.name)},
          {"set_description", index.text(set.description)},
          {"rom", index.text(rom.name)},
          {"size", rom.size},
          {"crc32", rom.crc32},
          {"sha1", rom.has_sha1 ? json(LowerHex(rom.sha1)) : null},
          {"bad_dump", rom.bad_dump},
          {"kind", KindName(match.kind)},
          {"evidence", match.evidence == romlists::MatchEvidence::kSha1 ? "sha1" : "crc32"},
          {"range", {match.first, match.first + match.length - 1}},
          {"repeats", match.repeats},
          {"lanes", match.lanes},
          {"lane", match.lane},
          {"lane_width", match.lane_width},
          {"flipped_address", one_bit ? json(match.flipped_address) : null},
          {"flipped_bit", one_bit ? json(match.flipped_bit) : null},
          {"chance_hits", match.chance_hits}};
}

}  // namespace

json IdentificationJson(const Identified& identified, const LoadedLists& lists) {
  // Made an array at once, so that no matches gives [] and not null.
  json matches = json::array();
  for (const romlists::Match& match : identified.shown) {
    matches.push_back(MatchJson(match, *lists.index));
  }
  // "matches" holds the shown ones alone; the guesses left out appear as a count and a chance sum.
  return {{"lists", lists.files},
          {"roms", lists.index->roms().size()},
          {"from_cache", lists.from_cache},
          {"not_read", lists.warnings},
          {"not_cached", lists.not_cached.empty() ? json() : json(lists.not_cached)},
          {"matches", matches},
          {"guesses_left_out", identified.guesses_left_out},
          {"guesses_by_chance", identified.guesses_by_chance}};
}

void ReportIdentifiedFile(const std::string& title, uint32_t lowest, std::span<const uint8_t> bytes,
                          const Identified& identified, const LoadedLists& lists,
                          const Request& request, Streams& io) {
  // --json outweighs -q: the object is still written when both are given. Returning here also
  // spares the sums.
  if (request.quiet && !request.json) return;
  const ReadSums sums = SumsOf(bytes);
  // Inclusive, so 65536 bytes from 0 end at FFFFh. Empty bytes would put it one below the lowest
  // address; IdentifyFile refuses a file without data before this.
  const int64_t highest = int64_t{lowest} + static_cast<int64_t>(bytes.size()) - 1;
  if (request.json) {
    // "ok" rests on the same test as IdentifiedExitCode, a shown match, so a file with nothing but
    // left-out guesses is false here and exits with kExitChipFailed.
    io.out << json{{"command", CommandName(Command::kIdentify)},
                   {"file", title},
                   {"range", {lowest, highest}},
                   {"bytes", bytes.size()},
                   {"ok", !identified.shown.empty()},
                   {"checksum", sums.checksum_value},
                   {"crc32", sums.crc32_value},
                   {"sha1", sums.sha1},
                   {"identification", IdentificationJson(identified, lists)}}
                  .dump()
           << "\n";
    return;
  }
  io.out << "identify " << title << " " << SpanText(lowest, highest) << ", " << bytes.size()
         << (bytes.size() == 1 ? " byte: " : " bytes: ")
         << (identified.shown.empty() ? "not found" : "found") << "\n";
  io.out << "  check sum " << sums.checksum << "  crc32 " << sums.crc32 << "  sha1 " << sums.sha1
         << "\n";
  IdentificationText(identified, lists, io.out);
}

}  // namespace kavor::cli
