/*
 * Turns what the ROM index finds in a range of bytes into matches at the read's own addresses, and
 * those into report lines. Identification moves the addresses and parts the matches in two: those
 * to show, and weak one-bit guesses, which are just counted. IdentificationText prints the shown
 * ones, worded by WhereText and EvidenceText, then the tally of the guesses. A match's set and
 * list are looked up in the loaded index, so both steps need the same LoadedLists, with its index
 * set.
 */
#include "cli/identification.h"

#include <algorithm>
#include <sstream>

#include "cli/command_line.h"
#include "formats/address_text.h"

namespace kavor::cli {

using romlists::Match;
using romlists::MatchEvidence;
using romlists::MatchKind;

namespace {

// A one-bit match backed by SHA-1 is not a guess, whatever its chance_hits. The limit itself falls
// on the guess side: 0.05 is left out, 0.04 is shown.
bool IsGuess(const Match& match) {
  return match.kind == MatchKind::kOneBitOff && match.evidence == MatchEvidence::kCrc32Only &&
         match.chance_hits >= kMostChanceShown;
}

// "the even bytes (--split 2:0)": a lane as the chip of a board that holds it, and the split
// that writes that chip.
std::string LaneText(const Match& match) {
  const std::string split =
      " (--split " + SplitText({match.lanes, match.lane, match.lane_width}) + ")";
  // Even and odd describe two lanes of single bytes alone; two wider lanes alternate in words and
  // take the last form below.
  if (match.lanes == 2 && match.lane_width == 1) {
    return std::string(match.lane == 0 ? "the even bytes" : "the odd bytes") + split;
  }
  if (match.lane_width == 1) {
    return "byte lane " + std::to_string(match.lane) + " of " + std::to_string(match.lanes) + split;
  }
  // Lane 1 of 4 with a width of 2 gives "16-bit word lane 1 of 4 (--split 4:1:2)".
  return std::to_string(8 * match.lane_width) + "-bit word lane " + std::to_string(match.lane) +
         " of " + std::to_string(match.lanes) + split;
}

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

}  // namespace

Identified Identification(std::span<const uint8_t> bytes, uint64_t first_address,
                          const LoadedLists& lists) {
  Identified identified;
  // Taken by value, because the addresses are rewritten before the match is kept.
  for (Match match : romlists::Identify(bytes, *lists.index)) {
    // The index counts from the start of the bytes: a match at 100h in a read from 2000h is
    // reported at 2100h.
    match.first += first_address;
    // The flipped bit's address needs the same shift, or it would point outside the range reported
    // with it.
    if (match.kind == MatchKind::kOneBitOff) match.flipped_address += first_address;
    if (IsGuess(match)) {
      ++identified.guesses_left_out;
      // Sums the hits chance would give for each guess left out, so two guesses at 0.5 add up to
      // 1.
      identified.guesses_by_chance += match.chance_hits;
    } else {
      identified.shown.push_back(match);
    }
  }
  return identified;
}

const char* KindName(MatchKind kind) {
  switch (kind) {
    case MatchKind::kWhole:
      return "whole";
    case MatchKind::kRepeated:
      return "repeated";
    case MatchKind::kBlockInBlank:
      return "block_in_blank";
    case MatchKind::kBlock:
      return "block";
    case MatchKind::kLane:
      return "lane";
    case MatchKind::kOneBitOff:
      return "one_bit_off";
  }
  return "";
}

std::string WhereText(const Match& match) {
  const int64_t first = static_cast<int64_t>(match.first);
  // The last address is inclusive: 2000h bytes from 2000h end at 3FFFh.
  const int64_t last = first + static_cast<int64_t>(match.length) - 1;
  switch (match.kind) {
    case MatchKind::kWhole:
      return "the whole read";
    case MatchKind::kRepeated:
      return "at " + SpanText(first, last) + ", repeated " + std::to_string(match.repeats) +
             " times to fill the chip";
    case MatchKind::kBlockInBlank:
      return "at " + SpanText(first, last) + ", the rest of the read blank (FFh)";
    case MatchKind::kBlock:
      return "at " + SpanText(first, last);
    case MatchKind::kLane:
      return LaneText(match);
    case MatchKind::kOneBitOff:
      // A one-bit match can be of the whole read or of one lane; a lane count of 1 means the whole
      // read.
      return std::string(match.lanes == 1 ? "the whole read" : LaneText(match)) + " but bit " +
             std::to_string(match.flipped_bit) + " of " + AddressText(match.flipped_address) +
             ": one bit off, a weak bit of the chip or a bad dump";
  }
  return "";
}

std::string EvidenceText(const Match& match) {
  if (match.kind == MatchKind::kOneBitOff) {
    if (match.evidence == MatchEvidence::kSha1) return "SHA-1 equal with that bit flipped";
    std::ostringstream chance;
    // A stream keeps small values readable: 0.000000001 comes out as 1e-09, where std::to_string
    // would give 0.000000.
    chance << match.chance_hits;
    return "CRC-32 alone (the list gives no SHA-1; chance gives " + chance.str() +
           " such hits): a weak guess";
  }
  return match.evidence == MatchEvidence::kSha1
             ? "CRC-32 and SHA-1 equal"
             : "CRC-32 alone (the list gives no SHA-1): a weaker match";
}

void IdentificationText(const Identified& identified, const LoadedLists& lists, std::ostream& out) {
  const romlists::RomIndex& index = *lists.index;
  out << "  ROM lists: " << lists.files << (lists.files == 1 ? " list, " : " lists, ")
      << index.roms().size() << (index.roms().size() == 1 ? " ROM" : " ROMs")
      << (lists.from_cache ? " (their index cached)" : "") << "\n";
  for (const std::string& warning : lists.warnings) out << "    not read: " << warning << "\n";
  if (!lists.not_cached.empty()) {
    out << "    not cached: " << lists.not_cached << " (the lists are read again the next time)\n";
  }
  if (identified.shown.empty()) {
    out << "  identified: none of the lists' ROMs\n";
  } else {
    out << "  identified: " << identified.shown.size()
        << (identified.shown.size() == 1 ? " match\n" : " matches\n");
  }
  for (const Match& match : identified.shown) {
    const romlists::ListedRom& rom = *match.rom;
    // A ROM holds its set and the set its list, so the names are reached in that order.
    const romlists::RomSet& set = index.set(rom.set);
    const romlists::RomList& list = index.list(set.list);
    out << "    " << index.text(list.name);
    if (!index.text(list.description).empty()) {
      out << " (" << index.text(list.description) << ")";
    }
    out << ": " << index.text(set.name);
    if (!index.text(set.description).empty()) out << ", " << Quoted(index.text(set.description));
    out << "\n      " << index.text(rom.name) << ", " << rom.size << " bytes: " << WhereText(match)
        << "; " << EvidenceText(match);
    if (rom.bad_dump) out << "; the list marks it a bad dump";
    out << "\n";
  }
  // Stands apart from the shown matches, so it can follow "none of the lists' ROMs" and tell that
  // weak hits did exist.
  if (identified.guesses_left_out > 0) {
    std::ostringstream chance;
    chance << identified.guesses_by_chance;
    out << "  and " << identified.guesses_left_out
        << (identified.guesses_left_out == 1 ? " one-bit guess" : " one-bit guesses")
        << " on CRC-32 alone not shown: chance alone gives " << chance.str() << " of them\n";
  }
}

}  // namespace kavor::cli
