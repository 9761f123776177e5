#include "romlists/index_cache.h"

#include <filesystem>
#include <system_error>

#include "romlists/index_file.h"
#include "romlists/list_files.h"
#include "romlists/list_sources.h"
#include "system/files.h"
#include "system/path_text.h"
#include "system/posix_disk.h"

namespace kavor::romlists {

namespace {

namespace fs = std::filesystem;

// A cache larger than this is none of kavor's (all of MAME's lists take some 20 MB).
constexpr int64_t kLargestCache = int64_t{1} << 30;

// The cache file's bytes, read whole; a failure says why there are none to use.
Result<std::vector<uint8_t>> ReadCache(const std::string& path) {
  PosixDisk disk;
  if (!disk.Exists(path)) return Failure{"no cache yet", ENOENT};
  const Result<Disk::File> file = disk.OpenForReading(path);
  if (!file) return file.failure();
  std::vector<uint8_t> bytes;
  const Result<int64_t> size = disk.Size(*file);
  Status status = Success();
  if (!size) {
    status = size.failure();
  } else if (*size > kLargestCache) {
    status = Failure{"a cache of " + std::to_string(*size) + " bytes: too large to be kavor's"};
  } else {
    // One byte more than its size, to see that it has not grown since.
    bytes.resize(static_cast<size_t>(*size) + 1);
    const Result<size_t> got = disk.Read(*file, bytes);
    if (!got) {
      status = got.failure();
    } else {
      bytes.resize(*got);
    }
  }
  (void)disk.Close(*file);
  if (!status) return status.failure();
  return bytes;
}

// The cache's folder, made where missing: each folder made is the user's alone (0700).
Status MakeCacheFolder(const std::string& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return Success();
  fs::path made;
  for (const fs::path& part : fs::path(folder)) {
    made /= part;
    if (fs::is_directory(made, error)) continue;
    const bool created = fs::create_directory(made, error);
    if (error) {
      return Failure::FromErrno("cannot make the folder " + Quoted(made.string()), error.value());
    }
    if (!created) continue;  // made by another process meanwhile: theirs to set
    fs::permissions(made, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) {
      return Failure::FromErrno("cannot make " + Quoted(made.string()) + " the user's alone",
                                error.value());
    }
  }
  return Success();
}

}  // namespace

std::string CacheFileIn(const std::string& cache_folder) {
  if (cache_folder.empty()) return {};
  return (fs::path(cache_folder) / "rom-lists.index").string();
}

Result<RomIndex> LoadRomIndex(const std::vector<std::string>& files,
                              const std::string& cache_folder, IndexLoad& load) {
  load = IndexLoad{};
  if (files.empty()) return Failure{"no ROM lists to read"};
  // The files as they are before they are read: one changed while it is read will not match
  // the cache next time.
  const std::vector<ListFileStamp> stamps = StampsOf(files);
  load.cache_file = CacheFileIn(cache_folder);

  if (!load.cache_file.empty()) {
    Result<std::vector<uint8_t>> bytes = ReadCache(load.cache_file);
    if (bytes) {
      Result<IndexFileContent> content = DecodeIndexFile(*bytes, stamps);
      if (content) {
        load.from_cache = true;
        load.warnings = std::move(content->warnings);
        load.counts = content->counts;
        return std::move(content->index);
      }
      load.cache_note = content.message();
    } else {
      load.cache_note = bytes.message();
    }
  } else {
    load.cache_note = "no cache folder";
  }

  RomIndex index;
  size_t read = 0;
  for (const std::string& file : files) {
    if (Status status = ReadRomList(file, index, load.counts); status) {
      ++read;
    } else {
      load.warnings.push_back(status.message());
    }
  }
  if (read == 0) {
    return Failure{"no ROM list could be read" +
                   (load.warnings.size() == 1 ? ": " + load.warnings.front() : std::string())};
  }
  index.Finish();

  if (!load.cache_file.empty()) {
    const std::vector<uint8_t> bytes = EncodeIndexFile(stamps, load.warnings, load.counts, index);
    Status written = MakeCacheFolder(cache_folder);
    if (written) written = ReplaceWholeFile(load.cache_file, bytes);
    load.cache_written = written.ok();
    if (!written) {
      load.not_cached = written.message();
    }
  }
  return index;
}

}  // namespace kavor::romlists
