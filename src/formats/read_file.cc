#include "formats/read_file.h"

#include <srecord/quit.h>
#include <srecord/record.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <optional>

#include "formats/file_formats.h"
#include "formats/srecord_formats.h"
#include "system/files.h"
#include "system/memory_file.h"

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
                             const std::string& path) {
  for (size_t at = message.find(memory_name); at != std::string::npos;
       at = message.find(memory_name, at + path.size())) {
    message.replace(at, memory_name.size(), path);
  }
  const std::string prefix = path + ": ";
  if (message.rfind(prefix, 0) == 0) message.erase(0, prefix.size());
  size_t digits = 0;
  while (digits < message.size() && std::isdigit(static_cast<unsigned char>(message[digits]))) {
    ++digits;
  }
  if (digits > 0 && message.compare(digits, 2, ": ") == 0) message.insert(0, "line ");
  return message;
}

Failure Malformed(const std::string& path, const SRecordReader& reader, const std::string& why) {
  return Failure{path + ": malformed " + std::string(reader.title) + " file: " + why};
}

// The whole file through one of SRecord's readers.
Result<ImageFile> ReadWith(const SRecordReader& reader, const MemoryFile& memory,
                           const std::string& path) {
  ThrowingQuit quit;
  ImageFile file;
  file.format = reader.name;
  try {
    srecord::input_file::pointer input = reader.create(memory.name());
    input->set_quit(quit);
    srecord::record record;
    while (input->read(record)) {
      if (record.get_type() != srecord::record::type_data) continue;
      const Status added = file.image.Add(
          record.get_address(), std::span<const uint8_t>(record.get_data(), record.get_length()));
      if (!added.ok()) return Malformed(path, reader, added.message());
    }
  } catch (const ReaderFault& fault) {
    return Malformed(path, reader, InTermsOfThePath(fault.message, memory.name(), path));
  }
  for (const std::string& message : quit.messages) {
    file.warnings.push_back(path + ": " + InTermsOfThePath(message, memory.name(), path));
  }
  return file;
}

const SRecordReader* ReaderNamed(std::string_view name) {
  for (const SRecordReader& reader : SRecordReaders()) {
    if (reader.name == name) return &reader;
  }
  return nullptr;
}

bool IsHexDigit(uint8_t c) {
  return std::isxdigit(c) != 0;
}

// A file that begins as an Intel HEX (":" and hex digits) or an S-record file ("S", the record
// type, hex digits) is held to that format: unless another reader reads it whole (Signetics
// records begin with ":" too), a fault in it is a malformed file, not raw bytes.
const SRecordReader* HeldFormat(std::span<const uint8_t> bytes) {
  size_t at = 0;
  while (at < bytes.size() &&
         (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n')) {
    ++at;
  }
  const auto rest = bytes.subspan(at);
  if (rest.size() >= 3 && rest[0] == ':' && IsHexDigit(rest[1]) && IsHexDigit(rest[2])) {
    return ReaderNamed("ihex");
  }
  if (rest.size() >= 4 && rest[0] == 'S' && std::isdigit(rest[1]) && IsHexDigit(rest[2]) &&
      IsHexDigit(rest[3])) {
    return ReaderNamed("srec");
  }
  return nullptr;
}

ImageFile Raw(std::span<const uint8_t> bytes) {
  ImageFile file;
  file.format = kRawFormat;
  (void)file.image.Add(0, bytes);  // from address 0 on, nothing to contradict
  return file;
}

}  // namespace

Result<ImageFile> ReadImageFile(const std::string& path, std::string_view format) {
  std::optional<std::string_view> named;
  if (!format.empty()) {
    named = InputFormatNamed(format);
    if (!named) return Failure{std::string(format) + ": no such file format"};
  }
  Result<std::vector<uint8_t>> bytes = ReadWholeFile(path);
  if (!bytes.ok()) return bytes.failure();
  if (named && *named == kRawFormat) return Raw(*bytes);

  Result<MemoryFile> memory = MemoryFile::Create(*bytes);
  if (!memory.ok()) return Failure{path + ": " + memory.message()};
  if (named) return ReadWith(*ReaderNamed(*named), *memory, path);
  const SRecordReader* held = HeldFormat(*bytes);
  std::optional<Result<ImageFile>> held_read;
  if (held) {
    held_read = ReadWith(*held, *memory, path);
    if (held_read->ok()) return std::move(*held_read);
  }
  for (const SRecordReader& reader : SRecordReaders()) {
    if (&reader == held) continue;
    Result<ImageFile> file = ReadWith(reader, *memory, path);
    if (file.ok() && !file->image.empty()) return file;
  }
  // A file that began as a held format and that no reader reads is that format, malformed.
  if (held_read) return std::move(*held_read);
  return Raw(*bytes);
}

}  // namespace kavor
