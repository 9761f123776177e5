/*
 * Translates between format names, file-name extensions and OutputFormat values. Names for writing
 * are looked up in one constant table, names for reading among SRecord's readers and then as raw.
 * A path's extension goes through one shared lookup, whose answer becomes the output format or is
 * narrowed to the name of a reader. The text looked up is lower-cased first, so the table's
 * entries must be lower case to match.
 */
#include "formats/file_formats.h"

#include <algorithm>
#include <cctype>

#include "formats/srecord_formats.h"

namespace kavor {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Whether `name` is one of the blank-separated words of `words`.
bool AmongWords(std::string_view words, std::string_view name) {
  size_t from = 0;
  while (from < words.size()) {
    // For the last word find gives npos; the clamp to size() lets that word be compared too, after
    // which `from` passes the end and the loop stops.
    const size_t blank = std::min(words.find(' ', from), words.size());
    if (words.substr(from, blank - from) == name) return true;
    from = blank + 1;
  }
  return false;
}

constexpr std::string_view kRawAliases = "binary bin";

struct OutputRow {
  OutputFormat format;
  std::string_view name;
  std::string_view aliases;     // --format names besides the name
  std::string_view extensions;  // the file names that ask for it
};

constexpr OutputRow kOutputs[] = {
    {OutputFormat::kRaw, kRawFormat, kRawAliases, ""},
    {OutputFormat::kIntelHex, "ihex", "intel hex", ".hex .ihx .ihex"},
    {OutputFormat::kSRecord, "srec", "motorola mot", ".srec .mot"},
    {OutputFormat::kS19, "s19", "", ".s19"},
    {OutputFormat::kS28, "s28", "", ".s28"},
    {OutputFormat::kS37, "s37", "", ".s37"},
};

}  // namespace

std::vector<std::string_view> InputFormatNames() {
  std::vector<std::string_view> names;
  for (const SRecordReader& reader : SRecordReaders()) names.push_back(reader.name);
  names.push_back(kRawFormat);
  return names;
}

std::optional<std::string_view> InputFormatNamed(std::string_view name) {
  const std::string lower = Lower(name);
  for (const SRecordReader& reader : SRecordReaders()) {
    // The view returned is of the reader's own name, not of `lower`, which dies with this call.
    if (lower == reader.name || AmongWords(reader.aliases, lower)) return reader.name;
  }
  if (lower == kRawFormat || AmongWords(kRawAliases, lower)) return kRawFormat;
  return std::nullopt;
}

std::string_view OutputFormatName(OutputFormat format) {
  for (const OutputRow& row : kOutputs) {
    if (row.format == format) return row.name;
  }
  return kRawFormat;
}

std::optional<OutputFormat> OutputFormatNamed(std::string_view name) {
  const std::string lower = Lower(name);
  for (const OutputRow& row : kOutputs) {
    if (lower == row.name || AmongWords(row.aliases, lower)) return row.format;
  }
  return std::nullopt;
}

namespace {

// The format whose extension the file's name has; nothing for another name.
std::optional<OutputFormat> FormatOfExtension(std::string_view path) {
  // Only what follows the last slash counts, so a dot in a directory's name is no extension:
  // "rom.hex/dump" has none.
  const size_t slash = path.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = file.rfind('.');
  // A name that only begins with a dot has no extension: ".hex" gives nothing, while "boot.v2.HEX"
  // is looked up as ".hex".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string extension = Lower(file.substr(dot));
  for (const OutputRow& row : kOutputs) {
    if (!row.extensions.empty() && AmongWords(row.extensions, extension)) return row.format;
  }
  return std::nullopt;
}

}  // namespace

OutputFormat OutputFormatForPath(std::string_view path) {
  return FormatOfExtension(path).value_or(OutputFormat::kRaw);
}

std::optional<std::string_view> LoadFormatForPath(std::string_view path) {
  const std::optional<OutputFormat> format = FormatOfExtension(path);
  if (!format) return std::nullopt;
  // Raw's row has no extensions and so never comes out of FormatOfExtension: what is not Intel HEX
  // here is one of the S-record rows.
  return *format == OutputFormat::kIntelHex ? "ihex" : "srec";
}

}  // namespace kavor
