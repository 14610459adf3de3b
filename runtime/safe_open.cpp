// The door's one way of opening a file. The link rule is the kernel's
// protected_symlinks rule, made a little stricter (a group-writable
// directory counts as shared) and checked by the door itself, so it holds on
// a system that switched the rule off and for a door running as root.
#include "runtime/safe_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/error_table.h"
#include "runtime/listings.h"
#include "runtime/run_time_error.h"

namespace platform::files {

namespace {

// The kernel's own limit on links followed in one path.
constexpr int kMostLinks = 40;
// A whole file is read this much at a time.
constexpr size_t kChunkBytes = 64 * 1024;

// The names of `path` pushed so that the first comes off the back first.
void PushNames(const std::string& path, std::vector<std::string>& names) {
  std::vector<std::string> ahead;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) ahead.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  names.insert(names.end(), ahead.rbegin(), ahead.rend());
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

[[noreturn]] void NotRegular(const std::string& path, const struct stat& st) {
  const char* what = S_ISDIR(st.st_mode)    ? "a directory"
                     : S_ISFIFO(st.st_mode) ? "a FIFO"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "a device";
  throw RunTimeError(kPathFileAccess, path, std::string("not a regular file (") + what + ")");
}

[[noreturn]] void TooLarge(const std::string& path, int64_t bound) {
  throw RunTimeError(kOutOfStringSpace, path,
                     "larger than " + std::to_string(bound) + " bytes, not read");
}

struct ErrnoEntry {
  int error;
  int number;
};

// errno to the door's error number: the only place this mapping lives.
constexpr ErrnoEntry kErrnoTable[] = {
    {ENOENT, kFileNotFound},      {ENOTDIR, kPathNotFound},     {ELOOP, kPathNotFound},
    {ENOSPC, kDiskFull},          {EDQUOT, kDiskFull},          {EFBIG, kDiskFull},
    {EACCES, kPermissionDenied},  {EPERM, kPermissionDenied},   {EROFS, kPermissionDenied},
    {ETXTBSY, kPermissionDenied}, {ENAMETOOLONG, kBadFileName}, {EINVAL, kBadFileName},
    {EILSEQ, kBadFileName},       {EISDIR, kPathFileAccess},    {EBUSY, kPathFileAccess},
    {EEXIST, kFileAlreadyExists}, {EIO, kDeviceIoError},        {ENXIO, kDeviceUnavailable},
    {ENODEV, kDeviceUnavailable}, {EBADF, kBadFileNumber},      {ETIMEDOUT, kDeviceTimeout},
};

}  // namespace

int ErrorFromErrno(int error) {
  for (const ErrnoEntry& entry : kErrnoTable) {
    if (entry.error == error) return entry.number;
  }
  return kDeviceIoError;
}

std::string UnsafeLinkOnPath(const std::string& path) {
  std::vector<std::string> names;
  PushNames(path, names);
  // Only real directories are ever added to `here`: each link is replaced by
  // its target's names, so ".." after it means what the kernel takes it for.
  std::string here = !path.empty() && path[0] == '/' ? "/" : ".";
  const uid_t me = ::geteuid();
  int links = 0;
  while (!names.empty()) {
    const std::string name = names.back();
    names.pop_back();
    if (name == ".") continue;
    const std::string next = Join(here, name);
    struct stat st;
    if (::lstat(next.c_str(), &st) != 0) return "";  // nothing below exists
    if (!S_ISLNK(st.st_mode)) {
      here = next;
      continue;
    }
    if (++links > kMostLinks) return "";  // the open itself fails with ELOOP
    struct stat directory;
    if (::stat(here.c_str(), &directory) == 0 &&
        (directory.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH)) != 0 && st.st_uid != me &&
        st.st_uid != directory.st_uid) {
      return next + " is a link of user " + std::to_string(st.st_uid) +
             " in a directory others can write, not followed";
    }
    std::string target(static_cast<size_t>(std::max<off_t>(st.st_size, 0)) + 1, '\0');
    const ssize_t got = ::readlink(next.c_str(), target.data(), target.size());
    if (got < 0) return "";
    target.resize(static_cast<size_t>(got));
    if (!target.empty() && target[0] == '/') here = "/";
    PushNames(target, names);
  }
  return "";
}

void FailErrno(int error, const std::string& path) {
  int number = ErrorFromErrno(error);
  if (number == kFileNotFound) {
    // As on DOS: a name whose directory does not exist is "Path not found".
    const size_t slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) number = kPathNotFound;
  }
  throw RunTimeError(number, path, std::strerror(error));
}

int OpenSafely(const std::string& path, int flags, int64_t bound) {
  if (path.empty() || path.find('\0') != std::string::npos) throw RunTimeError(kBadFileName);
  const std::string link = UnsafeLinkOnPath(path);
  if (!link.empty()) throw RunTimeError(kPermissionDenied, path, link);
  struct stat st;
  // Looked at before the open too: a FIFO without a reader cannot even be
  // opened for writing, and must still fail as what it is, and an O_TRUNC
  // must never reach a device.
  const bool there = ::stat(path.c_str(), &st) == 0;
  if (there && !S_ISREG(st.st_mode)) NotRegular(path, st);
  // O_NONBLOCK: even a FIFO swapped in after that look cannot hold the open.
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) FailErrno(errno, path);
  if (!there && (flags & O_CREAT) != 0) listings::NoteCreated(path);
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    FailErrno(error, path);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    NotRegular(path, st);
  }
  if (bound >= 0 && st.st_size > bound) {
    ::close(fd);
    TooLarge(path, bound);
  }
  return fd;
}

std::string ReadBounded(const std::string& path, int64_t bound) {
  const int fd = OpenSafely(path, O_RDONLY, bound);
  std::string bytes;
  // One byte more than the bound tells a file that grew since the fstat.
  const uint64_t most = bound < 0 ? UINT64_MAX : static_cast<uint64_t>(bound) + 1;
  for (;;) {
    const size_t room = static_cast<size_t>(std::min<uint64_t>(kChunkBytes, most - bytes.size()));
    if (room == 0) break;
    const size_t had = bytes.size();
    bytes.resize(had + room);
    const ssize_t got = ::read(fd, bytes.data() + had, room);
    if (got < 0 && errno == EINTR) {
      bytes.resize(had);
      continue;
    }
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      FailErrno(error, path);
    }
    bytes.resize(had + static_cast<size_t>(got));
    if (got == 0) break;
  }
  ::close(fd);
  if (bound >= 0 && bytes.size() > static_cast<uint64_t>(bound)) TooLarge(path, bound);
  return bytes;
}

}  // namespace platform::files
