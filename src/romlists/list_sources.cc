/*
 * Settles which list files are read, where the cache goes, and what identifies each file's state.
 * FindListFiles takes the first source that is set, expands folders through FilesOfFolder, and
 * passes the result through SortedOnce. StampsOf then records path, size and time for the files
 * found, and NewestModification reads those stamps. Nothing is kept between calls; the results
 * depend on the arguments, the file system and, for relative paths, the current folder.
 */
#include "romlists/list_sources.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "system/path_text.h"

namespace kavor::romlists {

namespace {

namespace fs = std::filesystem;

// Whether the file's name ends in .xml or .dat, in any case.
bool HasListExtension(const fs::path& file) {
  // A file named just ".xml" has no extension by the library's rules, so it is not taken for a
  // list.
  std::string extension = file.extension().string();
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return extension == ".xml" || extension == ".dat";
}

// The list files of a folder, sorted.
Result<std::vector<std::string>> FilesOfFolder(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code error;
  fs::directory_iterator entry(folder, error);
  // A failed increment sets the error and ends the loop, so the check after it tells a broken
  // listing from a finished one.
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    // Kept apart from the listing's own error, so that one entry that cannot be looked at, such as
    // a dangling link, is passed over without failing the folder.
    std::error_code kind_error;
    if (HasListExtension(entry->path()) && entry->is_regular_file(kind_error)) {
      files.push_back(entry->path().string());
    }
  }
  if (error) return Failure::FromErrno(Quoted(folder.string()), error.value());
  std::sort(files.begin(), files.end());
  return files;
}

// Where a path came from, for a failure's message: "--lists" or "KAVOR_ROM_LISTS".
Status AddUserPath(const std::string& path, const char* origin, std::vector<std::string>& files) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) {
    return Failure{std::string(origin) + " " + Quoted(path) + ": no such file or folder",
                   error ? error.value() : ENOENT};
  }
  // A file named outright is taken whatever its extension; the *.xml and *.dat filter applies only
  // to what is found in folders.
  if (!fs::is_directory(status)) {
    files.push_back(path);
    return Success();
  }
  Result<std::vector<std::string>> found = FilesOfFolder(path);
  if (!found)
    return Failure{std::string(origin) + " " + found.message(), found.failure().error_number};
  if (found->empty()) {
    return Failure{std::string(origin) + " " + Quoted(path) +
                   ": a folder with no ROM list in it (*.xml, *.dat)"};
  }
  files.insert(files.end(), found->begin(), found->end());
  return Success();
}

// A default folder's list files; none where the folder is not there.
Status AddDefaultFolder(const std::string& folder, std::vector<std::string>& files) {
  std::error_code error;
  // An error while looking at the folder also gives false here, so such a folder counts as absent;
  // one that is there but cannot be listed is a failure.
  if (!fs::is_directory(folder, error)) return Success();
  Result<std::vector<std::string>> found = FilesOfFolder(folder);
  if (!found) return found.failure();
  files.insert(files.end(), found->begin(), found->end());
  return Success();
}

// The list's paths in their lexically normal form ("a/../b/./c" as "b/c"), sorted, each file
// once however it was named.
std::vector<std::string> SortedOnce(std::vector<std::string> files) {
  // Compares absolute forms but returns the path as given, normalized. In the folder /r,
  // "b/../a.xml" becomes "a.xml" and has the same key as "/r/a.xml"; the latter sorts first and is
  // the one kept. Links are not resolved, so a file reached through a link counts as another file.
  for (std::string& file : files) file = fs::path(file).lexically_normal().string();
  std::sort(files.begin(), files.end());
  std::vector<std::string> once;
  std::set<std::string> seen;
  for (std::string& file : files) {
    std::error_code error;
    fs::path absolute = fs::absolute(file, error);
    const std::string key = error ? file : absolute.lexically_normal().string();
    if (seen.insert(key).second) once.push_back(std::move(file));
  }
  return once;
}

bool IsAbsolute(const std::string& path) {
  return !path.empty() && path.front() == '/';
}

}  // namespace

std::string UserListFolder(const ListEnvironment& environment) {
  if (IsAbsolute(environment.xdg_data_home)) return environment.xdg_data_home + "/kavor/lists";
  if (IsAbsolute(environment.home)) return environment.home + "/.local/share/kavor/lists";
  return {};
}

// The sources are not merged: given paths hide KAVOR_ROM_LISTS, and either one hides both default
// folders. The two default folders are the only ones read together.
Result<std::vector<std::string>> FindListFiles(const std::vector<std::string>& given,
                                               const ListEnvironment& environment,
                                               const std::string& debian_lists) {
  std::vector<std::string> files;
  if (!given.empty()) {
    for (const std::string& path : given) {
      // An empty argument is an error here, whereas an empty piece of KAVOR_ROM_LISTS is skipped
      // below.
      if (path.empty()) return Failure{"--lists: an empty path"};
      if (Status added = AddUserPath(path, "--lists", files); !added) return added.failure();
    }
    return SortedOnce(std::move(files));
  }
  if (!environment.rom_lists.empty()) {
    std::string_view paths = environment.rom_lists;
    while (!paths.empty()) {
      const size_t colon = paths.find(':');
      const std::string path(paths.substr(0, colon));
      // Without a further colon the rest becomes empty, which ends the loop. "a::b" gives "a", an
      // empty piece and "b"; a value of ":" alone gives no files, and the default folders are
      // still not tried.
      paths = colon == std::string_view::npos ? std::string_view() : paths.substr(colon + 1);
      if (path.empty()) continue;
      if (Status added = AddUserPath(path, "KAVOR_ROM_LISTS", files); !added) {
        return added.failure();
      }
    }
    return SortedOnce(std::move(files));
  }
  const std::string user = UserListFolder(environment);
  if (!user.empty()) {
    if (Status added = AddDefaultFolder(user, files); !added) return added.failure();
  }
  if (!debian_lists.empty()) {
    if (Status added = AddDefaultFolder(debian_lists, files); !added) return added.failure();
  }
  return SortedOnce(std::move(files));
}

std::string CacheFolder(const ListEnvironment& environment) {
  if (IsAbsolute(environment.xdg_cache_home)) return environment.xdg_cache_home + "/kavor";
  if (IsAbsolute(environment.home)) return environment.home + "/.cache/kavor";
  return {};
}

std::vector<ListFileStamp> StampsOf(const std::vector<std::string>& files) {
  std::vector<ListFileStamp> stamps;
  stamps.reserve(files.size());
  for (const std::string& file : files) {
    ListFileStamp stamp;
    std::error_code error;
    const fs::path absolute = fs::absolute(file, error);
    stamp.path = error ? file : absolute.lexically_normal().string();
    const uintmax_t size = fs::file_size(file, error);
    // The time is read only if the size was, because a successful call would clear the error and
    // the failed size would then pass for a real one.
    const fs::file_time_type modified =
        error ? fs::file_time_type() : fs::last_write_time(file, error);
    if (!error) {
      stamp.size = static_cast<int64_t>(size);
      stamp.modified =
          std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    }
    stamps.push_back(std::move(stamp));
  }
  // Sorted so that the same files give equal vectors whatever order they came in.
  std::sort(stamps.begin(), stamps.end(),
            [](const ListFileStamp& a, const ListFileStamp& b) { return a.path < b.path; });
  return stamps;
}

std::optional<int64_t> NewestModification(const std::vector<ListFileStamp>& stamps) {
  // Starts as none and not as 0, since the file clock's epoch is unspecified and real times may be
  // negative.
  std::optional<int64_t> newest;
  for (const ListFileStamp& stamp : stamps) {
    // A file that could not be looked at has time 0, which would count as the newest among
    // negative times.
    if (stamp.size < 0) continue;
    if (!newest || stamp.modified > *newest) newest = stamp.modified;
  }
  return newest;
}

}  // namespace kavor::romlists
