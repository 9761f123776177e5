#include "formats/read_file.h"

#include <srecord/quit.h>
#include <srecord/record.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <optional>

#include "formats/file_formats.h"
#include "formats/srecord_formats.h"
#include "system/memory_file.h"
#include "system/posix_disk.h"

namespace kavor {
namespace {

// What SRecord's readers report: a fault that ends the reading, thrown by the quit handler
// below instead of ending the program.
struct ReaderFault {
  std::string message;
};

// SRecord's quit handler for one reading: messages are kept, a fatal error throws.
class ThrowingQuit : public srecord::quit {
 public:
  std::vector<std::string> messages;

 protected:
  void message_v(const char* format, va_list arguments) override {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    messages.emplace_back(text);
  }
  [[noreturn]] void exit(int) override {
    std::string last = messages.empty() ? "unreadable" : messages.back();
    if (!messages.empty()) messages.pop_back();
    throw ReaderFault{std::move(last)};
  }
};

// SRecord's message with the memory file's name replaced by the file's own, and "N: " after it
// read as a line number.
std::string InTermsOfThePath(std::string message, const std::string& memory_name,
                             const std::string& title) {
  for (size_t at = message.find(memory_name); at != std::string::npos;
       at = message.find(memory_name, at + title.size())) {
    message.replace(at, memory_name.size(), title);
  }
  const std::string prefix = title + ": ";
  if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
  size_t digits = 0;
  while (digits < message.size() && std::isdigit(static_cast<unsigned char>(message[digits]))) {
    ++digits;
  }
  if (digits > 0 && message.compare(digits, 2, ": ") == 0) message.insert(0, "line ");
  return message;
}

Failure Malformed(const std::string& title, const SRecordReader& reader, const std::string& why) {
  return Failure{title + ": malformed " + std::string(reader.title) + " file: " + why};
}

const SRecordReader* ReaderNamed(std::string_view name) {
  for (const SRecordReader& reader : SRecordReaders()) {
    if (reader.name == name) return &reader;
  }
  return nullptr;
}

bool IsStrict(const SRecordReader& reader) {
  return reader.name == "ihex" || reader.name == "srec";
}

// The library's notes on records a file may leave out: an S-record file without a header
// or a termination record (srec_cat writes none) loses nothing.
bool Tolerated(const std::string& message) {
  for (std::string_view note : {"no header record", "no execution start address record"}) {
    if (message.size() >= note.size() &&
        message.compare(message.size() - note.size(), note.size(), note) == 0) {
      return true;
    }
  }
  return false;
}

// The DOS end-of-file mark (Ctrl-Z) that old tools put after a text file's last line.
constexpr uint8_t kDosEnd = 0x1A;

std::span<const uint8_t> WithoutDosEnd(std::span<const uint8_t> bytes) {
  while (!bytes.empty() && bytes.back() == kDosEnd) bytes = bytes.first(bytes.size() - 1);
  return bytes;
}

bool IsText(uint8_t c) {
  return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\t';
}

std::string ByteText(uint8_t c) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", c);
  return text;
}

// The lines of an Intel HEX or S-record text that SRecord's reader would skip unsaid: a line
// that is no record (its mark, then hex digits only), and records after the end record.
// Blank lines are fine. The first such
// line's fault ("line 4: ..."), or nothing.
std::optional<std::string> SkippedLine(std::span<const uint8_t> text, bool intel) {
  const char mark = intel ? ':' : 'S';
  size_t number = 0;
  size_t ended_at = 0;  // the line of the end record
  for (size_t from = 0; from < text.size();) {
    size_t end = from;
    while (end < text.size() && text[end] != '\n') ++end;
    ++number;
    std::string_view line(reinterpret_cast<const char*>(text.data()) + from, end - from);
    from = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string where = "line " + std::to_string(number) + ": ";
    for (char c : line) {
      if (!IsText(static_cast<uint8_t>(c))) {
        return where + "byte " + ByteText(static_cast<uint8_t>(c)) + " is not text";
      }
    }
    if (line.empty()) continue;
    if (ended_at != 0) {
      return where + "a line after the end record (line " + std::to_string(ended_at) + ")";
    }
    if (line[0] != mark) {
      return where + "no record: it does not begin with '" + std::string(1, mark) + "'";
    }
    for (size_t column = 1; column < line.size(); ++column) {
      if (!std::isxdigit(static_cast<unsigned char>(line[column]))) {
        return where + "no record: '" + std::string(1, line[column]) + "' at column " +
               std::to_string(column + 1) + " is no hex digit";
      }
    }
    const bool end_record = intel ? line.size() >= 9 && line.substr(7, 2) == "01"
                                  : line.size() >= 2 && line[1] >= '7' && line[1] <= '9';
    if (end_record) ended_at = number;
  }
  return std::nullopt;
}

// The bytes through one of SRecord's readers, whole. Intel HEX and S-records strictly: a line
// the reader would skip, and every note of the reader but the tolerated ones, are faults.
Result<ImageFile> ReadWith(const SRecordReader& reader, std::span<const uint8_t> bytes,
                           const std::string& title, Overlap overlap) {
  const bool strict = IsStrict(reader);
  if (strict) bytes = WithoutDosEnd(bytes);
  if (strict) {
    if (std::optional<std::string> skipped = SkippedLine(bytes, reader.name == "ihex")) {
      return Malformed(title, reader, *skipped);
    }
  }
  Result<MemoryFile> memory = MemoryFile::Create(bytes);
  if (!memory.ok()) return Failure{title + ": " + memory.message(), memory.failure().error_number};
  ThrowingQuit quit;
  ImageFile file;
  file.format = reader.name;
  try {
    srecord::input_file::pointer input = reader.create(memory->name());
    input->set_quit(quit);
    srecord::record record;
    while (input->read(record)) {
      if (record.get_type() != srecord::record::type_data) continue;
      const Status added =
          file.image.Add(record.get_address(),
                         std::span<const uint8_t>(record.get_data(), record.get_length()), overlap);
      if (!added.ok()) return Malformed(title, reader, added.message());
    }
  } catch (const ReaderFault& fault) {
    return Malformed(title, reader, InTermsOfThePath(fault.message, memory->name(), title));
  }
  for (const std::string& message : quit.messages) {
    std::string said = InTermsOfThePath(message, memory->name(), title);
    if (strict && !Tolerated(said)) {
      if (const size_t warning = said.find("warning: "); warning != std::string::npos) {
        said.erase(warning, 9);
      }
      return Malformed(title, reader, said);
    }
    file.warnings.push_back(title + ": " + said);
  }
  return file;
}

bool IsHexDigit(uint8_t c) {
  return std::isxdigit(c) != 0;
}

// The format a file's first bytes begin: Intel HEX (":" and hex digits) or S-records ("S",
// the record type, hex digits) after blank lines, and text throughout; nothing otherwise.
const SRecordReader* BegunFormat(std::span<const uint8_t> bytes) {
  const auto text = WithoutDosEnd(bytes);
  if (!std::all_of(text.begin(), text.end(), IsText)) return nullptr;
  size_t at = 0;
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
    ++at;
  }
  const auto rest = text.subspan(at);
  if (rest.size() >= 3 && rest[0] == ':' && IsHexDigit(rest[1]) && IsHexDigit(rest[2])) {
    return ReaderNamed("ihex");
  }
  if (rest.size() >= 4 && rest[0] == 'S' && std::isdigit(rest[1]) && IsHexDigit(rest[2]) &&
      IsHexDigit(rest[3])) {
    return ReaderNamed("srec");
  }
  return nullptr;
}

// A file or standard input, read from its start on.
class Source {
 public:
  explicit Source(const std::string& path) : path_(path), title_(FileTitle(path)) {}
  ~Source() {
    if (file_) (void)disk_.Close(*file_);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  Status Open() {
    if (path_ == kStandardInputName) return Success();
    Result<Disk::File> opened = disk_.OpenForReading(path_);
    if (!opened) return About(opened.failure());
    file_ = *opened;
    const Result<int64_t> size = disk_.Size(*file_);
    if (!size) return About(size.failure());
    length_ = static_cast<uint64_t>(*size);
    return Success();
  }

  // The length of a plain file; nothing for standard input.
  std::optional<uint64_t> length() const { return length_; }
  bool ended() const { return ended_; }

  // Reads on until `bytes` holds `count` bytes or the source ends.
  Status ReadTo(std::vector<uint8_t>& bytes, uint64_t count) {
    uint8_t block[1 << 15];
    while (!ended_ && bytes.size() < count) {
      const size_t wanted =
          static_cast<size_t>(std::min<uint64_t>(sizeof block, count - bytes.size()));
      size_t got = 0;
      if (file_) {
        const Result<size_t> read = disk_.Read(*file_, std::span<uint8_t>(block, wanted));
        if (!read) return About(read.failure());
        got = *read;
      } else {
        got = std::fread(block, 1, wanted, stdin);
        if (got < wanted && std::ferror(stdin)) {
          return Failure::FromErrno(title_ + ": cannot read", errno != 0 ? errno : EIO);
        }
      }
      bytes.insert(bytes.end(), block, block + got);
      if (got < wanted) ended_ = true;
    }
    return Success();
  }

 private:
  Failure About(const Failure& failure) const {
    return {title_ + ": " + failure.message, failure.error_number};
  }

  const std::string path_;
  const std::string title_;
  PosixDisk disk_;
  std::optional<Disk::File> file_;
  std::optional<uint64_t> length_;
  bool ended_ = false;
};

// The bytes read so far and what follows, up to the raw limit, as a raw file from address 0.
Result<ImageFile> Raw(Source& source, std::vector<uint8_t> bytes, uint64_t limit) {
  // One byte past the limit tells standard input that goes on from one that ends there.
  if (const Status read = source.ReadTo(bytes, limit + 1); !read) return read.failure();
  ImageFile file;
  file.format = kRawFormat;
  if (source.length()) {
    file.raw_length = *source.length();
  } else if (bytes.size() <= limit) {
    file.raw_length = bytes.size();
  }
  bytes.resize(std::min<uint64_t>(bytes.size(), limit));
  (void)file.image.Add(0, bytes);  // from address 0 on, nothing to contradict
  return file;
}

Failure TooLarge(const std::string& title, std::optional<uint64_t> length) {
  const std::string size =
      length ? std::to_string(*length) + " bytes" : "more than " + std::to_string(kLoadFileLimit);
  return Failure{title + ": " + size + ": larger than a load file for an EPROM can be (at most " +
                 std::to_string(kLoadFileLimit >> 20) + " MiB)"};
}

// Reads a load file on into `bytes` to its end, if it is not longer than kLoadFileLimit:
// whether it was not.
Result<bool> ReadLoadFile(Source& source, std::vector<uint8_t>& bytes) {
  if (source.length() && *source.length() > kLoadFileLimit) return false;
  if (const Status read = source.ReadTo(bytes, kLoadFileLimit + 1); !read) return read.failure();
  return bytes.size() <= kLoadFileLimit;
}

// How much of a file tells its format.
constexpr uint64_t kBeginning = 4096;

}  // namespace

std::string FileTitle(const std::string& path) {
  return path == kStandardInputName ? std::string(kStandardInputTitle) : path;
}

Result<ImageFile> ReadImageFile(const std::string& path, std::string_view format) {
  return ReadImageFile(path, ReadRules{.format = format});
}

Result<ImageFile> ReadImageFile(const std::string& path, const ReadRules& rules) {
  std::optional<std::string_view> named;
  if (!rules.format.empty()) {
    named = InputFormatNamed(rules.format);
    if (!named) return Failure{std::string(rules.format) + ": no such file format"};
  } else if (path != kStandardInputName) {
    named = LoadFormatForPath(path);
  }
  const std::string title = FileTitle(path);
  Source source(path);
  if (const Status opened = source.Open(); !opened) return opened.failure();
  if (named && *named == kRawFormat) return Raw(source, {}, rules.raw_limit);

  std::vector<uint8_t> bytes;
  if (named) {
    const Result<bool> whole = ReadLoadFile(source, bytes);
    if (!whole.ok()) return whole.failure();
    if (!*whole) return TooLarge(title, source.length());
    return ReadWith(*ReaderNamed(*named), bytes, title, rules.overlap);
  }
  // The content tells: a file that begins as a load file is one if it reads as one whole.
  if (const Status read = source.ReadTo(bytes, kBeginning); !read) return read.failure();
  const SRecordReader* begun = BegunFormat(bytes);
  if (!begun) return Raw(source, std::move(bytes), rules.raw_limit);
  const Result<bool> whole = ReadLoadFile(source, bytes);
  if (!whole.ok()) return whole.failure();
  // Longer than any load file: raw.
  if (!*whole) return Raw(source, std::move(bytes), rules.raw_limit);
  Result<ImageFile> read = ReadWith(*begun, bytes, title, rules.overlap);
  if (read.ok() || read.failure().error_number != 0) return read;
  Result<ImageFile> raw = Raw(source, std::move(bytes), rules.raw_limit);
  if (raw.ok()) raw->not_a_load_file = read.message().substr(title.size() + 2);
  return raw;
}

}  // namespace kavor
