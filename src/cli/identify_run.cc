#include "cli/identify_run.h"

#include <cerrno>
#include <utility>

#include "cli/figures.h"
#include "cli/identify_report.h"
#include "formats/address_text.h"
#include "formats/file_formats.h"
#include "formats/read_file.h"
#include "romlists/index_cache.h"

namespace kavor::cli {

namespace {

// The most bytes a file may span to be identified: as much as a load file may hold.
constexpr uint64_t kMostIdentified = kLoadFileLimit;

// The file's bytes from its lowest address to its highest, FFh in the gaps, or the refusal.
struct FileBytes {
  std::vector<uint8_t> bytes;
  uint32_t lowest = 0;
  std::optional<ImageRefusal> refusal;
};

FileBytes BytesOfFile(const Request& r) {
  FileBytes file;
  const std::string format = r.format.value_or(std::string());
  Result<ImageFile> read = ReadImageFile(r.file, ReadRules{.format = format});
  if (!read) {
    file.refusal =
        ImageRefusal{read.message(), read.failure().error_number != 0 ? kExitFailure : kExitUsage};
    return file;
  }
  const Image& image = read->image;
  const std::string title = FileTitle(r.file);
  // A raw file past the limit, or standard input that goes on past it, is not cut short.
  if (read->format == kRawFormat && (!read->raw_length || *read->raw_length > image.byte_count())) {
    file.refusal = ImageRefusal{
        title + ": more than " + std::to_string(kMostIdentified) + " bytes, the most identified",
        kExitUsage};
    return file;
  }
  if (image.empty()) {
    file.refusal = ImageRefusal{title + ": no data to identify", kExitUsage};
    return file;
  }
  const uint64_t span = uint64_t{image.highest()} - image.lowest() + 1;
  if (span > kMostIdentified) {
    file.refusal = ImageRefusal{title + ": its data spans " +
                                    SpanText(image.lowest(), image.highest()) + ", more than the " +
                                    std::to_string(kMostIdentified) + " bytes identified at once",
                                kExitUsage};
    return file;
  }
  file.lowest = image.lowest();
  file.bytes = RawBytes(image);
  return file;
}

}  // namespace

ListsLoad LoadLists(const Request& r, const romlists::ListEnvironment& environment, Streams& io) {
  Result<std::vector<std::string>> files = romlists::FindListFiles(r.lists, environment);
  if (!files) {
    io.err << io.program << ": ROM lists: " << files.message() << "\n";
    // A path that is not there, or a folder with no list, is the command line's; one that
    // cannot be looked into is a failure of the input.
    const int error = files.failure().error_number;
    return {nullptr, error == 0 || error == ENOENT || error == ENOTDIR ? kExitUsage : kExitFailure};
  }
  if (files->empty()) {
    // The user's folder as this environment makes it, the one that was looked into.
    const std::string folder = romlists::UserListFolder(environment);
    io.err << io.program << ": no ROM lists: name them with --lists PATH or KAVOR_ROM_LISTS, "
           << (folder.empty() ? "" : "put them into " + folder + ", ")
           << "or install MAME's software lists (Debian's mame-data)\n";
    return {nullptr, kExitUsage};
  }
  romlists::IndexLoad load;
  Result<romlists::RomIndex> index =
      romlists::LoadRomIndex(*files, romlists::CacheFolder(environment), load);
  if (!index) {
    io.err << io.program << ": ROM lists: " << index.message() << "\n";
    // The message names the one list's reason itself; several are listed after it.
    if (load.warnings.size() > 1) {
      for (const std::string& warning : load.warnings) io.err << "  " << warning << "\n";
    }
    return {nullptr, kExitFailure};
  }
  auto lists = std::make_shared<LoadedLists>();
  lists->index = std::make_shared<const romlists::RomIndex>(std::move(*index));
  lists->files = files->size();
  lists->from_cache = load.from_cache;
  lists->warnings = load.warnings;
  lists->not_cached = load.not_cached;
  return {std::move(lists), kExitOk};
}

int IdentifiedExitCode(const Identified& identified) {
  return identified.shown.empty() ? kExitChipFailed : kExitOk;
}

int IdentifyFile(const Request& r, const romlists::ListEnvironment& environment, Streams& io) {
  FileBytes file = BytesOfFile(r);
  if (file.refusal) {
    io.err << io.program << ": " << file.refusal->message << "\n";
    return file.refusal->exit_code;
  }
  const ListsLoad loaded = LoadLists(r, environment, io);
  if (!loaded.lists) return loaded.exit_code;
  const Identified identified = Identification(file.bytes, file.lowest, *loaded.lists);
  ReportIdentifiedFile(FileTitle(r.file), file.lowest, file.bytes, identified, *loaded.lists, r,
                       io);
  if (!OutputWent(io.out, io, "the report to standard output")) return kExitFailure;
  return IdentifiedExitCode(identified);
}

}  // namespace kavor::cli
