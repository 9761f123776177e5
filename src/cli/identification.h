// What a read is, by the lists of known ROMs: the lists a run loaded, the matches of its
// bytes that the report gives, and their text.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "romlists/identify.h"
#include "romlists/rom_index.h"

namespace kavor::cli {

// The lists of a run, loaded before the card is touched.
struct LoadedLists {
  std::shared_ptr<const romlists::RomIndex> index;
  size_t files = 0;                   // the list files read
  bool from_cache = false;            // the index came from the cache, no list was parsed
  std::vector<std::string> warnings;  // lists that could not be read, each with its reason
  std::string not_cached;             // why their index could not be cached, where it could not
};

// A one-bit match that rests on CRC-32 alone is shown only where chance would give fewer
// such hits than this: with many ROMs of a size the bit search finds chance ones.
inline constexpr double kMostChanceShown = 0.05;

struct Identified {
  std::vector<romlists::Match> shown;
  // The one-bit matches on CRC-32 alone left out, and how many of them chance would give.
  size_t guesses_left_out = 0;
  double guesses_by_chance = 0;
};

// The matches of `bytes`, whose first byte is at `first_address` (the range's first EPROM
// address, a file's lowest): their addresses are the read's, not counted from its start.
Identified Identification(std::span<const uint8_t> bytes, uint64_t first_address,
                          const LoadedLists& lists);

// How the match is found in the read: "the whole read", "at 2000h-3FFFh", "the even bytes
// (--split 2:0)", ...
std::string WhereText(const romlists::Match& match);
// What it rests on: "CRC-32 and SHA-1 equal", "CRC-32 alone (the list gives no SHA-1): a
// weaker match", ...
std::string EvidenceText(const romlists::Match& match);
// The kind as the JSON names it: "whole", "repeated", "block_in_blank", "block", "lane",
// "one_bit_off".
const char* KindName(romlists::MatchKind kind);

// The report's lines of an identification, each indented by two spaces.
void IdentificationText(const Identified& identified, const LoadedLists& lists, std::ostream& out);

}  // namespace kavor::cli
