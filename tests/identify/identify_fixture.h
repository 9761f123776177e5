// Lists of known ROMs made from a test's own bytes (their CRC-32 by zlib, their SHA-1 by
// nettle), and the matches of a read against them as one line of text each.
#pragma once

#include <nettle/sha1.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "romlists/identify.h"
#include "romlists/rom_index.h"

namespace kavor::romlists::identify_testing {

using Bytes = std::vector<uint8_t>;

// `size` bytes of a generator seeded with `seed`, the same on every machine.
inline Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator() >> 24);
  return bytes;
}

inline Bytes Blank(size_t size) {
  return Bytes(size, 0xFF);
}

inline Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// The chips of a board, `width` bytes of each in turn: chips.size() lanes.
inline Bytes Interleaved(const std::vector<Bytes>& chips, size_t width = 1) {
  Bytes bytes;
  for (size_t at = 0; at < chips[0].size(); at += width) {
    for (const Bytes& chip : chips)
      bytes.insert(bytes.end(), chip.begin() + at, chip.begin() + at + width);
  }
  return bytes;
}

inline Bytes Flipped(Bytes bytes, uint64_t address, int bit) {
  bytes[address] ^= static_cast<uint8_t>(1u << bit);
  return bytes;
}

inline uint32_t ZlibCrc32(std::span<const uint8_t> bytes) {
  return static_cast<uint32_t>(crc32_z(crc32_z(0, Z_NULL, 0), bytes.data(), bytes.size()));
}

inline Sha1 NettleSha1(std::span<const uint8_t> bytes) {
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, bytes.size(), bytes.data());
  Sha1 digest;
  sha1_digest(&context, digest.size(), digest.data());
  return digest;
}

// An index of one list with one set, the ROMs added by name.
class Lists {
 public:
  Lists() {
    const uint32_t list = index_.AddList({index_.AddText("test.xml"), index_.AddText("test"), 0});
    set_ = index_.AddSet({list, index_.AddText("set"), 0});
  }

  // A ROM of these bytes, with their SHA-1 or without one.
  void Add(const std::string& name, const Bytes& bytes, bool with_sha1 = true) {
    AddSums(name, bytes.size(), ZlibCrc32(bytes), with_sha1, NettleSha1(bytes));
  }
  void AddSums(const std::string& name, uint64_t size, uint32_t crc, bool with_sha1,
               const Sha1& sha1) {
    ListedRom rom;
    rom.size = size;
    rom.crc32 = crc;
    rom.has_sha1 = with_sha1;
    if (with_sha1) rom.sha1 = sha1;
    rom.set = set_;
    rom.name = index_.AddText(name);
    index_.AddRom(rom);
  }

  const RomIndex& Finished() {
    index_.Finish();
    return index_;
  }

 private:
  RomIndex index_;
  uint32_t set_ = 0;
};

inline std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  return text;
}

// A match as a line: "A at 2000-3FFF, the rest blank, by SHA-1".
inline std::string Described(const Match& match, const RomIndex& index) {
  std::string text(index.text(match.rom->name));
  const std::string range = Hex(match.first) + "-" + Hex(match.first + match.length - 1);
  std::string lane;
  if (match.lanes > 1) {
    lane = " lane " + std::to_string(match.lane) + " of " + std::to_string(match.lanes) +
           (match.lane_width == 2 ? " words" : " bytes");
  }
  switch (match.kind) {
    case MatchKind::kWhole:
      text += " whole";
      break;
    case MatchKind::kRepeated:
      text += " " + range + " repeated " + std::to_string(match.repeats) + " times";
      break;
    case MatchKind::kBlockInBlank:
      text += " at " + range + ", the rest blank";
      break;
    case MatchKind::kBlock:
      text += " at " + range;
      break;
    case MatchKind::kLane:
      text += lane;
      break;
    case MatchKind::kOneBitOff:
      text += lane + " one bit off at " + Hex(match.flipped_address) + " bit " +
              std::to_string(match.flipped_bit);
      break;
  }
  text += match.evidence == MatchEvidence::kSha1 ? ", by SHA-1" : ", by CRC-32 alone";
  return text;
}

inline std::vector<std::string> Described(const std::vector<Match>& matches,
                                          const RomIndex& index) {
  std::vector<std::string> lines;
  for (const Match& match : matches) lines.push_back(Described(match, index));
  return lines;
}

// A ROM of a list: its name, its bytes (whose SHA-1 the list gives, where it gives one), and
// its CRC-32: the bytes' unless `crc` says otherwise.
struct Listed {
  Listed(std::string name, Bytes bytes, bool with_sha1 = true, std::optional<uint32_t> crc = {})
      : name(std::move(name)), bytes(std::move(bytes)), with_sha1(with_sha1), crc(crc) {}
  std::string name;
  Bytes bytes;
  bool with_sha1;
  std::optional<uint32_t> crc;
};

// The matches of `read` against a list of `listed`.
inline std::vector<std::string> MatchesOf(const Bytes& read, const std::vector<Listed>& listed) {
  Lists lists;
  for (const Listed& rom : listed) {
    lists.AddSums(rom.name, rom.bytes.size(), rom.crc.value_or(ZlibCrc32(rom.bytes)), rom.with_sha1,
                  NettleSha1(rom.bytes));
  }
  const RomIndex& index = lists.Finished();
  return Described(Identify(read, index), index);
}

// A read, the ROMs listed for it, and the lines MatchesOf must give for it.
struct MatchCase {
  const char* what;
  Bytes read;
  std::vector<Listed> listed;
  std::vector<std::string> matches;
};

inline void ExpectMatches(const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) EXPECT_EQ(MatchesOf(c.read, c.listed), c.matches) << c.what;
}

}  // namespace kavor::romlists::identify_testing
