#include "system/file_identity.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "system/path_text.h"

namespace kavor {

namespace {

// As many links as the system itself follows on one path before it says they go round.
constexpr int kMostLinks = 40;

// The path the link names, from the link's folder when it is relative.
Result<std::string> LinkTarget(const std::string& link) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = readlink(link.c_str(), target.data(), target.size());
    if (length < 0) return Failure::FromErrno(Quoted(link), errno);
    if (static_cast<size_t>(length) < target.size()) {
      target.resize(static_cast<size_t>(length));
      break;
    }
    target.resize(target.size() * 2);
  }
  if (target.starts_with('/')) return target;
  return FolderOf(link) + "/" + target;
}

Result<FileIdentity> IdentityAfter(std::string path, int links) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return Failure::FromErrno(Quoted(path), ENOENT);
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) {
    return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
                        ""};
  }
  if (errno != ENOENT) return Failure::FromErrno(Quoted(path), errno);
  // A link to nothing: a new file is made where it leads.
  if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    if (links == kMostLinks) return Failure::FromErrno(Quoted(path), ELOOP);
    Result<std::string> target = LinkTarget(path);
    if (!target) return target.failure();
    return IdentityAfter(*target, links + 1);
  }
  // Not there: its name in the folder it would be made in.
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name == "." || name == "..") return Failure::FromErrno(Quoted(path), ENOENT);
  Result<FileIdentity> folder = IdentityAfter(FolderOf(path), links);
  if (!folder) return folder;
  folder->below = folder->below.empty() ? name : folder->below + "/" + name;
  return folder;
}

}  // namespace

Result<FileIdentity> IdentityOf(const std::string& path) {
  return IdentityAfter(path, 0);
}

Result<std::string> NewFileAt(const std::string& path) {
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return at;
    if (stat(at.c_str(), &status) == 0) return at;  // a link to a file that is there
    if (links == kMostLinks) return Failure::FromErrno(Quoted(path), ELOOP);
    Result<std::string> target = LinkTarget(at);
    if (!target) return target.failure();
    at = *target;
  }
}

Status CheckSearchableFolder(const std::string& dir) {
  struct stat status {};
  if (stat(dir.c_str(), &status) != 0) return Failure::FromErrno(Quoted(dir), errno);
  if (!S_ISDIR(status.st_mode)) return Failure{Quoted(dir) + " is not a folder", ENOTDIR};
  // A name in it reached, and its names listed: what the permission bits allow this process.
  const std::string inside = dir + "/.";
  if (stat(inside.c_str(), &status) != 0) {
    return Failure::FromErrno(Quoted(dir) + " cannot be searched", errno);
  }
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failure::FromErrno(Quoted(dir) + " cannot be read", errno);
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    const int error = errno;
    close(fd);
    return Failure::FromErrno(Quoted(dir) + " cannot be read", error);
  }
  errno = 0;
  const bool listed = readdir(listing) != nullptr || errno == 0;
  const int error = errno;
  closedir(listing);
  if (!listed) return Failure::FromErrno(Quoted(dir) + " cannot be read", error);
  return Success();
}

}  // namespace kavor
