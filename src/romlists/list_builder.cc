/*
 * Turns the entries of one list file into index records, holding each set back until it ends. A
 * reader opens a set with BeginSet and feeds its entries to AddRom, which either counts them out
 * or queues them; EndSet then writes the queued ones to the index. End has to come last, so that a
 * set still open and the list itself get in. The builder keeps a reference to the index, which
 * must outlive it.
 */
#include "romlists/list_builder.h"

#include "romlists/list_values.h"

namespace kavor::romlists {

namespace {

// The file name's stem: "a2600" of "a2600.xml", the whole name where it has no extension.
std::string_view StemOf(std::string_view file) {
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return file;
  return file.substr(0, dot);
}

}  // namespace

ListCounts& ListCounts::operator+=(const ListCounts& other) {
  roms += other.roms;
  sets += other.sets;
  nodumps += other.nodumps;
  not_indexed += other.not_indexed;
  malformed += other.malformed;
  return *this;
}

ListBuilder::ListBuilder(RomIndex& index, std::string_view file) : index_(index), file_(file) {}

void ListBuilder::BeginSet() {
  // Has to run before the clearing below, as EndSet still reads the old set's name, description
  // and queued ROMs.
  if (in_set_) EndSet();
  in_set_ = true;
  set_name_.clear();
  set_description_.clear();
  pending_.clear();
}

void ListBuilder::AddRom(const RomFields& fields) {
  // Tested first, since an entry without a CRC-32 would otherwise be counted as not indexed.
  if (fields.status && Trimmed(*fields.status) == "nodump") {
    ++counts_.nodumps;
    return;
  }
  const bool no_crc = !fields.crc || Trimmed(*fields.crc).empty();
  const bool no_name = !fields.name || Trimmed(*fields.name).empty();
  if (fields.piece || no_crc || no_name) {
    ++counts_.not_indexed;
    return;
  }
  const std::optional<uint64_t> size = fields.size ? ParseSize(*fields.size) : std::nullopt;
  const std::optional<uint32_t> crc = ParseCrc32(*fields.crc);
  std::optional<Sha1> sha1;
  bool sha1_bad = false;
  // A blank SHA-1 counts as not given; only one with text that does not parse makes the entry
  // malformed.
  if (fields.sha1 && !Trimmed(*fields.sha1).empty()) {
    sha1 = ParseSha1(*fields.sha1);
    sha1_bad = !sha1;
  }
  if (!size || !crc || sha1_bad) {
    ++counts_.malformed;
    return;
  }
  if (!in_set_) {
    ++counts_.not_indexed;
    return;
  }
  PendingRom pending;
  pending.rom.size = *size;
  pending.rom.crc32 = *crc;
  pending.rom.has_sha1 = sha1.has_value();
  if (sha1) pending.rom.sha1 = *sha1;
  pending.rom.bad_dump = fields.status && Trimmed(*fields.status) == "baddump";
  pending.name = CleanText(*fields.name);
  pending_.push_back(std::move(pending));
}

void ListBuilder::EndSet() {
  if (!in_set_) return;
  in_set_ = false;
  if (pending_.empty()) return;
  RomSet set;
  set.list = ListIndex();
  set.name = index_.AddText(CleanText(set_name_));
  set.description = index_.AddText(CleanText(set_description_));
  const uint32_t set_index = index_.AddSet(set);
  ++counts_.sets;
  // The ROMs follow AddSet because each one carries the index it returned.
  for (PendingRom& pending : pending_) {
    pending.rom.set = set_index;
    pending.rom.name = index_.AddText(pending.name);
    index_.AddRom(pending.rom);
    ++counts_.roms;
  }
  pending_.clear();
}

void ListBuilder::End() {
  EndSet();
  ListIndex();
}

// Reads the list's name and description once, on the first call, so values set after the first set
// with ROMs has ended are not used.
uint32_t ListBuilder::ListIndex() {
  if (!list_) {
    RomList list;
    list.file = index_.AddText(CleanText(file_));
    std::string name = CleanText(list_name_);
    list.name = index_.AddText(name.empty() ? CleanText(StemOf(file_)) : name);
    list.description = index_.AddText(CleanText(list_description_));
    list_ = index_.AddList(list);
  }
  return *list_;
}

}  // namespace kavor::romlists
