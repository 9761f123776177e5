/*
 * Turns an index, with the stamps, warnings and counts of its lists, into one run of bytes and
 * back. Encoding writes a header with zeros for the body's length and check, appends the body,
 * then seals it by filling in those two. Decoding tests the magic, version, length, stamps and
 * check in that order, then reads the records and tests what they refer to before the index is
 * built. The bytes name no fields, so writer and reader must keep the same order and widths;
 * integers are little-endian.
 */
#include "romlists/index_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace kavor::romlists {

namespace {

constexpr std::string_view kMagic = "KAVORIDX";
// The layout's version: changed with any change to the layout or to what it means.
constexpr uint32_t kVersion = 1;
// Magic at 0, version at 8, body length at 12, body check at 20: 28 bytes. SealIndexFile writes at
// 12 and 20 by number, so a change here must be made there too.
constexpr size_t kHeaderSize = 8 + 4 + 8 + 8;
constexpr size_t kListSize = 3 * 4;
constexpr size_t kSetSize = 3 * 4;
// Size, CRC-32, flags, SHA-1, set and name: 41 bytes, the SHA-1 taking its 20 even where there is
// none. The decoder bounds its counts with this: set larger than a record really is, it would
// refuse good caches.
constexpr size_t kRomSize = 8 + 4 + 1 + 20 + 4 + 4;
constexpr uint8_t kHasSha1 = 1;
constexpr uint8_t kBadDump = 2;

// A check of the body's bytes against damage (not against a forger: whoever may write the
// cache may write the lists): 64 bits, mixed a word at a time.
uint64_t BodyCheck(std::span<const uint8_t> bytes) {
  // The length goes into the seed because the tail alone cannot tell one trailing 0 byte from two:
  // both give the word 0.
  uint64_t check = 0x6B61766F72696478ULL ^ bytes.size();
  const auto mix = [&check](uint64_t word) {
    check ^= word;
    // The multiplier is odd, so each step of the mix can be undone: from one state, two different
    // words never lead to the same next state.
    check *= 0x9E3779B97F4A7C15ULL;
    check ^= check >> 29;
  };
  size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t word = 0;
    // Taken from the highest byte down, so the first byte ends up lowest and the check is the same
    // on a machine of either byte order.
    for (int i = 7; i >= 0; --i) word = word << 8 | bytes[at + static_cast<size_t>(i)];
    mix(word);
  }
  uint64_t tail = 0;
  for (size_t i = bytes.size(); i > at; --i) tail = tail << 8 | bytes[i - 1];
  mix(tail ^ 0xFF);
  return check;
}

class IndexWriter {
 public:
  explicit IndexWriter(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  void U8(uint8_t value) { bytes_.push_back(value); }
  void U32(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void U64(uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void Bytes(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  // The length in 4 bytes, then the text with no ending 0: "ab" takes 6 bytes.
  void Text(std::string_view text) {
    U32(static_cast<uint32_t>(text.size()));
    Bytes(text);
  }

 private:
  std::vector<uint8_t>& bytes_;
};

// Reads the fields in order; once a read would pass the end, every read after it gives 0
// and ok() is false.
class IndexReader {
 public:
  explicit IndexReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  size_t left() const { return bytes_.size() - at_; }
  bool at_end() const { return at_ == bytes_.size(); }

  uint8_t U8() {
    if (!Have(1)) return 0;
    return bytes_[at_++];
  }
  uint32_t U32() {
    if (!Have(4)) return 0;
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes_[at_ + static_cast<size_t>(i)];
    at_ += 4;
    return value;
  }
  uint64_t U64() {
    if (!Have(8)) return 0;
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes_[at_ + static_cast<size_t>(i)];
    at_ += 8;
    return value;
  }
  // The view points into the reader's bytes and nothing is copied, so a text that is to outlive
  // them must be made a string.
  std::string_view Bytes(uint64_t count) {
    if (!Have(count)) return {};
    const std::string_view view(reinterpret_cast<const char*>(bytes_.data() + at_), count);
    at_ += count;
    return view;
  }
  std::string_view Text() { return Bytes(U32()); }
  // A count of records of `size` bytes each: fails where that many cannot fit in what is left
  // (so that a damaged count never makes a huge allocation).
  uint32_t Count(size_t size) {
    const uint32_t count = U32();
    // With 100 bytes left, a count of 3 records of 41 bytes needs 123 and fails. The product is
    // taken in 64 bits, where it cannot wrap.
    if (ok_ && static_cast<uint64_t>(count) * size > left()) ok_ = false;
    return ok_ ? count : 0;
  }

 private:
  bool Have(uint64_t count) {
    // Compares with what is left instead of adding to at_, which a huge count could wrap. ok_ is
    // never set back to true, so callers may read several fields and test once.
    if (!ok_ || count > left()) ok_ = false;
    return ok_;
  }

  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

// For bytes that contradict themselves; a cache of another version or of other lists is a plain
// Failure without this prefix.
Failure Damaged(const std::string& what) {
  return {"the cache is damaged: " + what};
}

}  // namespace

std::vector<uint8_t> EncodeIndexFile(const std::vector<ListFileStamp>& stamps,
                                     const std::vector<std::string>& warnings,
                                     const ListCounts& counts, const RomIndex& index) {
  std::vector<uint8_t> bytes;
  // An estimate to spare regrowth: the last 64 KiB are for the stamps, warnings, counts and lists,
  // and the vector still grows if they need more.
  bytes.reserve(kHeaderSize + index.pool().size() + index.roms().size() * kRomSize +
                index.sets().size() * kSetSize + (1 << 16));
  IndexWriter out(bytes);
  out.Bytes(kMagic);
  out.U32(kVersion);
  out.U64(0);  // the body's length and check, once it is written
  out.U64(0);
  out.U32(static_cast<uint32_t>(stamps.size()));
  for (const ListFileStamp& stamp : stamps) {
    out.Text(stamp.path);
    out.U64(static_cast<uint64_t>(stamp.size));
    out.U64(static_cast<uint64_t>(stamp.modified));
  }
  out.U32(static_cast<uint32_t>(warnings.size()));
  for (const std::string& warning : warnings) out.Text(warning);
  for (const uint64_t count :
       {counts.roms, counts.sets, counts.nodumps, counts.not_indexed, counts.malformed}) {
    out.U64(count);
  }
  out.U64(index.pool().size());
  out.Bytes(index.pool());
  // The number of 0 bytes is the number of texts, the bound the decoder holds each text id to.
  out.U32(static_cast<uint32_t>(std::count(index.pool().begin(), index.pool().end(), '\0')));
  out.U32(static_cast<uint32_t>(index.lists().size()));
  for (const RomList& list : index.lists()) {
    out.U32(list.file);
    out.U32(list.name);
    out.U32(list.description);
  }
  out.U32(static_cast<uint32_t>(index.sets().size()));
  for (const RomSet& set : index.sets()) {
    out.U32(set.list);
    out.U32(set.name);
    out.U32(set.description);
  }
  out.U32(static_cast<uint32_t>(index.roms().size()));
  for (const ListedRom& rom : index.roms()) {
    out.U64(rom.size);
    out.U32(rom.crc32);
    out.U8(static_cast<uint8_t>((rom.has_sha1 ? kHasSha1 : 0) | (rom.bad_dump ? kBadDump : 0)));
    out.Bytes(std::string_view(reinterpret_cast<const char*>(rom.sha1.data()), rom.sha1.size()));
    out.U32(rom.set);
    out.U32(rom.name);
  }
  // Must come last: the length and check are taken over the body as it stands.
  SealIndexFile(bytes);
  return bytes;
}

// The magic and version lie outside the check. Sealing again after a change to the body is fine,
// as both fields are overwritten; bytes shorter than a header are left alone.
void SealIndexFile(std::vector<uint8_t>& bytes) {
  if (bytes.size() < kHeaderSize) return;
  const std::span<const uint8_t> body = std::span(bytes).subspan(kHeaderSize);
  const uint64_t length = body.size();
  const uint64_t check = BodyCheck(body);
  for (int i = 0; i < 8; ++i) {
    bytes[12 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    bytes[20 + static_cast<size_t>(i)] = static_cast<uint8_t>(check >> (8 * i));
  }
}

Result<IndexFileContent> DecodeIndexFile(std::span<const uint8_t> bytes,
                                         const std::vector<ListFileStamp>& stamps) {
  IndexReader header(bytes.subspan(0, std::min(bytes.size(), kHeaderSize)));
  // A file of under 8 bytes gives an empty view here, so it is reported as not kavor's, not as cut
  // short.
  if (header.Bytes(kMagic.size()) != kMagic) return Failure{"not a cache file of kavor's"};
  const uint32_t version = header.U32();
  const uint64_t length = header.U64();
  const uint64_t check = header.U64();
  if (!header.ok()) return Damaged("cut short in its header");
  if (version != kVersion) {
    return Failure{"a cache of another version (" + std::to_string(version) + ", not " +
                   std::to_string(kVersion) + ")"};
  }
  const std::span<const uint8_t> body = bytes.subspan(kHeaderSize);
  if (length != body.size()) {
    return Damaged(std::to_string(body.size()) + " bytes after its header, not " +
                   std::to_string(length));
  }

  IndexReader in(body);
  IndexFileContent content;
  // The lists first: a cache of other lists is passed over without checking the rest.
  const uint32_t files = in.Count(4 + 8 + 8);
  // These bytes have not been checked yet, so the loop relies on the reader's bounds alone and
  // stops at the first failed read.
  for (uint32_t i = 0; i < files && in.ok(); ++i) {
    ListFileStamp stamp;
    stamp.path = std::string(in.Text());
    stamp.size = static_cast<int64_t>(in.U64());
    stamp.modified = static_cast<int64_t>(in.U64());
    content.stamps.push_back(std::move(stamp));
  }
  if (!in.ok()) return Damaged("cut short in its lists");
  // The vectors compare in order, so the same files given in another order count as other lists.
  if (content.stamps != stamps) return Failure{"made from other lists, or older ones"};
  if (BodyCheck(body) != check) return Damaged("its check does not match its bytes");

  const uint32_t warnings = in.Count(4);
  for (uint32_t i = 0; i < warnings && in.ok(); ++i) {
    content.warnings.emplace_back(in.Text());
  }
  for (uint64_t* count : {&content.counts.roms, &content.counts.sets, &content.counts.nodumps,
                          &content.counts.not_indexed, &content.counts.malformed}) {
    *count = in.U64();
  }
  const uint64_t pool_length = in.U64();
  if (pool_length > std::numeric_limits<uint32_t>::max()) return Damaged("a pool of over 4 GiB");
  std::string pool(in.Bytes(pool_length));
  const uint32_t texts = in.U32();
  if (!in.ok()) return Damaged("cut short before its arrays");
  // The empty test guards front() and back(). A 0 byte at the end means the last text is ended
  // too.
  if (pool.empty() || pool.front() != '\0' || pool.back() != '\0') {
    return Damaged("a pool of texts that does not begin and end with a 0 byte");
  }
  if (static_cast<uint64_t>(std::count(pool.begin(), pool.end(), '\0')) != texts) {
    return Damaged("a pool that does not hold the texts it says");
  }
  // Ids number the texts and are not offsets: a pool of 0, "ab", 0 holds two texts, so ids 0 and 1
  // pass and 2 fails.
  const auto text_ok = [texts](uint32_t id) { return id < texts; };

  std::vector<RomList> lists(in.Count(kListSize));
  for (RomList& list : lists) {
    list.file = in.U32();
    list.name = in.U32();
    list.description = in.U32();
    // Leaves the loop with ok() false; later counts then give 0, the loops after this one have
    // nothing to do, and the test after the ROMs reports the failure.
    if (!in.ok()) break;
    if (!text_ok(list.file) || !text_ok(list.name) || !text_ok(list.description)) {
      return Damaged("a list's text outside the pool");
    }
  }
  std::vector<RomSet> sets(in.Count(kSetSize));
  for (RomSet& set : sets) {
    set.list = in.U32();
    set.name = in.U32();
    set.description = in.U32();
    if (!in.ok()) break;
    // Lists come before sets and sets before ROMs, so each reference can be tested as soon as it
    // is read.
    if (set.list >= lists.size()) return Damaged("a set of a list that is not there");
    if (!text_ok(set.name) || !text_ok(set.description)) {
      return Damaged("a set's text outside the pool");
    }
  }
  std::vector<ListedRom> roms(in.Count(kRomSize));
  for (ListedRom& rom : roms) {
    rom.size = in.U64();
    rom.crc32 = in.U32();
    const uint8_t flags = in.U8();
    const std::string_view sha1 = in.Bytes(rom.sha1.size());
    rom.set = in.U32();
    rom.name = in.U32();
    // Must stand before the memcpy: after a failed read the sha1 view may be empty, and 20 bytes
    // would be copied from it.
    if (!in.ok()) break;
    if ((flags & ~(kHasSha1 | kBadDump)) != 0) return Damaged("a ROM with unknown flags");
    rom.has_sha1 = (flags & kHasSha1) != 0;
    rom.bad_dump = (flags & kBadDump) != 0;
    std::memcpy(rom.sha1.data(), sha1.data(), rom.sha1.size());
    if (!rom.has_sha1 && rom.sha1 != Sha1{}) return Damaged("a SHA-1 of a ROM without one");
    if (rom.set >= sets.size()) return Damaged("a ROM of a set that is not there");
    if (!text_ok(rom.name)) return Damaged("a ROM's name outside the pool");
  }
  if (!in.ok()) return Damaged("cut short in its arrays");
  // The body must be used up exactly, so a count too low for its records is caught here.
  if (!in.at_end()) return Damaged("bytes after its last ROM");
  // The parts own their memory, so the index does not depend on `bytes` once this returns.
  content.index =
      RomIndex::FromParts(std::move(pool), std::move(lists), std::move(sets), std::move(roms));
  return content;
}

}  // namespace kavor::romlists
