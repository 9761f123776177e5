/*
 * Recognizes a ROM list by its first bytes and has the matching reader load it into the index, all
 * or nothing. ReadRomList opens the stream, FormatOf judges its front, and the chosen reader feeds
 * a ListBuilder. A failed read rolls the index back and leaves the caller's counts untouched.
 */
#include "romlists/list_files.h"

#include <filesystem>
#include <string_view>

#include "romlists/clrmamepro_list.h"
#include "romlists/list_stream.h"
#include "romlists/xml_list.h"

namespace kavor::romlists {

namespace {

enum class ListFormat { kXml, kClrmamepro };

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsFrontBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The format of a list whose first bytes are `front`, or the reason it is none.
Result<ListFormat> FormatOf(std::string_view front) {
  if (front.empty()) return Failure{"an empty file, not a ROM list"};
  if (front.starts_with("PK\x03\x04")) return Failure{"a zip archive: unpack the list first"};
  if (front.starts_with("\x1F\x8B")) return Failure{"a gzip file: unpack the list first"};
  // UTF-16 with its byte order mark: XML is the one format that may be written so.
  if (front.starts_with("\xFE\xFF") || front.starts_with("\xFF\xFE")) return ListFormat::kXml;
  // The UTF-8 byte order mark and any leading blanks are dropped, so that the tests below see the
  // first real character.
  if (front.starts_with("\xEF\xBB\xBF")) front.remove_prefix(3);
  while (!front.empty() && IsFrontBlank(front.front())) front.remove_prefix(1);
  if (front.starts_with("<")) return ListFormat::kXml;
  size_t word = 0;
  while (word < front.size() && IsLetter(front[word])) ++word;
  std::string name(front.substr(0, word));
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  std::string_view rest = front.substr(word);
  while (!rest.empty() && IsFrontBlank(rest.front())) rest.remove_prefix(1);
  // The opening word alone is not enough, as ordinary text may start with it too: "Game (" gives
  // the name "game" and a rest that starts with "(", so it passes, while "game over" does not.
  if ((name == "clrmamepro" || name == "game" || name == "machine" || name == "resource" ||
       name == "emulator") &&
      rest.starts_with("(")) {
    return ListFormat::kClrmamepro;
  }
  return Failure{
      "not a ROM list: neither XML (a MAME software list, a Logiqx DAT) nor a clrmamepro DAT"};
}

// The first bytes looked at to tell the format.
constexpr size_t kFrontBytes = 4096;

}  // namespace

Status ReadRomList(const std::string& path, RomIndex& index, ListCounts& counts) {
  ListStream stream;
  if (Status opened = stream.Open(path); !opened) return opened;
  const Result<std::string_view> front = stream.Front(kFrontBytes);
  if (!front) return front.failure();
  const Result<ListFormat> format = FormatOf(*front);
  // FormatOf does not know the path, so it is put in front of the reason here.
  if (!format) return Failure{path + ": " + format.message()};

  // Taken before the reader adds anything: sets that ended before the list broke off are already
  // in the index, and ShrinkTo needs this mark to take them out again.
  const RomIndex::Extent before = index.extent();
  ListBuilder builder(index, std::filesystem::path(path).filename().string());
  const Status read = *format == ListFormat::kXml ? ReadXmlList(stream, builder)
                                                  : ReadClrmameproList(stream, builder);
  if (!read) {
    index.ShrinkTo(before);
    return read;
  }
  counts += builder.counts();
  return read;
}

// For callers with no use for the counts, which are dropped.
Status ReadRomList(const std::string& path, RomIndex& index) {
  ListCounts counts;
  return ReadRomList(path, index, counts);
}

}  // namespace kavor::romlists
