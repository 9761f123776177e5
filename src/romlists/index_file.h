// The index as its cache file holds it: a binary file, little-endian fields of fixed width,
// that is loaded with one read and no parsing of the lists.
//
//   header  "KAVORIDX", u32 version, u64 length of the body, u64 check of the body
//   body    u32 count, then per list file: u32 length, path, i64 size, i64 modified
//           u32 count, then per warning: u32 length, text
//           u64 x 5: the entries read, skipped and left out (ListCounts)
//           u64 length, the pool of texts (each ending in a 0 byte, the first the empty one)
//           u32 count of texts in the pool
//           u32 count, then per list: u32 file, u32 name, u32 description
//           u32 count, then per set: u32 list, u32 name, u32 description
//           u32 count, then per ROM: u64 size, u32 CRC-32, u8 flags (1 SHA-1 given, 2 bad
//                                    dump), 20 bytes SHA-1, u32 set, u32 name
//
// A file is trusted only whole: its magic, version, length and check must be right, and
// every count, length, text id and index within the file and the arrays it names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "romlists/list_builder.h"
#include "romlists/list_sources.h"
#include "romlists/rom_index.h"
#include "system/result.h"

namespace kavor::romlists {

// What a cache file holds: the index, the lists it was made from and what their reading said.
struct IndexFileContent {
  std::vector<ListFileStamp> stamps;
  std::vector<std::string> warnings;
  ListCounts counts;
  RomIndex index;
};

// The bytes of a cache file of this index (finished: its ROMs in their order).
std::vector<uint8_t> EncodeIndexFile(const std::vector<ListFileStamp>& stamps,
                                     const std::vector<std::string>& warnings,
                                     const ListCounts& counts, const RomIndex& index);

// Writes the length and the check of the body into the header of the file's bytes.
void SealIndexFile(std::vector<uint8_t>& bytes);

// The content of a cache file made from exactly the lists of `stamps`; a failure says why
// the file is not used (another version, made from other lists, cut short, damaged...).
Result<IndexFileContent> DecodeIndexFile(std::span<const uint8_t> bytes,
                                         const std::vector<ListFileStamp>& stamps);

}  // namespace kavor::romlists
