// Numbered files over POSIX descriptors, DOS-like path resolution and the one
// errno table. Every descriptor is opened close-on-exec so the sysop's shell
// never inherits the door's files.
#include "runtime/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/system.h"
#include "runtime/error_table.h"
#include "runtime/listings.h"
#include "runtime/run_time_error.h"
#include "runtime/safe_open.h"

namespace platform::files {

namespace {

// The longest line LineInput hands out: BASIC's longest string.
constexpr size_t kLongestLine = 32767;
// The largest text file the board or sysop hands over: far beyond any drop
// file or configuration file.
constexpr off_t kLargestTextFile = 1 << 20;
// BASIC's file numbers run from 1 to 255.
constexpr int kHighestNumber = 255;
// Line files read this much at a time.
constexpr int64_t kBlockBytes = 64 * 1024;
// Random files are cached a window at a time, so the viewer's and the
// search's record loops cost no system call per record; the largest book
// (Psalms, about 360 KB) fits in one window.
constexpr int64_t kWindowBytes = 1024 * 1024;
// A DOS text file may end with Ctrl-Z; BASIC's line input stops there.
constexpr char kCtrlZ = 0x1A;

enum class Mode { kInput, kOutput, kAppend, kRandom };

struct OpenFile {
  Mode mode;
  int fd = -1;
  std::string path;
  // kInput: bytes read but not yet handed out, and whether the file is spent.
  std::string pending;
  size_t pendingAt = 0;
  bool atEnd = false;
  // kInput: the most the file may hold (kUnbounded: no limit), and the bytes
  // read so far, so a file that grows is never read past its bound + 1.
  int64_t bound = kUnbounded;
  int64_t taken = 0;
  // kRandom: record length and a cached block of the file.
  int recordLength = 0;
  int64_t blockStart = -1;
  std::string block;
};

std::map<int, std::unique_ptr<OpenFile>>& Table() {
  static std::map<int, std::unique_ptr<OpenFile>> table;
  return table;
}

[[noreturn]] void Fail(int number) { throw RunTimeError(number); }

// The file each path led to when it was opened for reading (device and
// inode, links followed), by the path as the door named it (from the root):
// a write-back writes only into the file that was read, also when a new
// file in another case would now be found by that name.
struct Identity {
  dev_t device;
  ino_t inode;
};
std::map<std::string, Identity>& ReadFiles() {
  static std::map<std::string, Identity> files;
  return files;
}

// `path` as the door names it, from the root.
std::string FromRoot(const std::string& given) {
  std::string resolved = given;
  std::replace(resolved.begin(), resolved.end(), '\\', '/');
  if (!resolved.empty() && resolved[0] == '/') return resolved;
  char* here = ::getcwd(nullptr, 0);
  if (here == nullptr) return resolved;
  std::string absolute = here;
  std::free(here);
  return absolute + (absolute == "/" ? "" : "/") + resolved;
}

void RememberRead(const std::string& path, const struct stat& st) {
  ReadFiles()[FromRoot(path)] = {st.st_dev, st.st_ino};
}

// Refuses to write `path` (found at `resolved`) when it was read and now
// leads to another file (`now`, null when nothing is there any more):
// another user may have put a link to a file of their choosing in its place.
void RequireTheFileRead(const std::string& path, const std::string& resolved,
                        const struct stat* now) {
  auto it = ReadFiles().find(FromRoot(path));
  if (it == ReadFiles().end()) return;  // never read: nothing to compare
  if (now != nullptr && now->st_dev == it->second.device && now->st_ino == it->second.inode) {
    return;
  }
  throw RunTimeError(kPathFileAccess, resolved,
                     "no longer leads to the file read at the start (replaced during the "
                     "session), not written");
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

OpenFile& Get(int number) {
  auto it = Table().find(number);
  if (it == Table().end()) Fail(kBadFileNumber);
  return *it->second;
}

OpenFile& GetIn(int number, Mode mode) {
  OpenFile& file = Get(number);
  if (file.mode != mode) Fail(kBadFileMode);
  return file;
}

// A name DOS would refuse outright: empty, or holding a NUL.
void CheckName(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) Fail(kBadFileName);
}

void CheckNumber(int number) {
  if (number < 1 || number > kHighestNumber) Fail(kBadFileNumber);
  if (Table().count(number) != 0) Fail(kFileAlreadyOpen);
}

// Opens `resolved` with `flags` the one safe way (OpenSafely): what is no
// regular file is refused at once. With `readOnlyFallback`, a file that may
// not be written is opened for reading: book files are often installed
// read-only.
int OpenDescriptor(const std::string& resolved, int flags, bool readOnlyFallback = false,
                   int64_t bound = kUnbounded) {
  if (readOnlyFallback && ::faccessat(AT_FDCWD, resolved.c_str(), W_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EROFS)) {
    flags = O_RDONLY;
  }
  return OpenSafely(resolved, flags, bound);
}

void Open(int number, const std::string& path, Mode mode, int flags, int recordLength = 0,
          int64_t bound = kUnbounded) {
  CheckNumber(number);
  CheckName(path);
  std::string resolved = Resolve(path);
  auto file = std::make_unique<OpenFile>();
  file->mode = mode;
  file->fd = OpenDescriptor(resolved, flags, mode == Mode::kRandom, bound);
  file->bound = bound;
  struct stat st;
  if ((mode == Mode::kInput || mode == Mode::kRandom) && ::fstat(file->fd, &st) == 0) {
    RememberRead(path, st);
  }
  file->path = resolved;
  file->recordLength = recordLength;
  Table()[number] = std::move(file);
}

// Refills an input file's buffer; false at the end of the file.
bool Fill(OpenFile& file) {
  if (file.atEnd) return false;
  if (file.pendingAt < file.pending.size()) return true;
  int64_t want = kBlockBytes;
  if (file.bound >= 0) want = std::min(want, file.bound + 1 - file.taken);
  file.pending.resize(static_cast<size_t>(want));
  file.pendingAt = 0;
  ssize_t got;
  do {
    got = ::read(file.fd, file.pending.data(), file.pending.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    int error = errno;
    file.pending.clear();
    FailErrno(error, file.path);
  }
  file.pending.resize(static_cast<size_t>(got));
  file.taken += got;
  if (file.bound >= 0 && file.taken > file.bound) {
    file.pending.clear();
    throw RunTimeError(kOutOfStringSpace, file.path, "grew past its bound while read");
  }
  size_t ctrlZ = file.pending.find(kCtrlZ);
  if (ctrlZ != std::string::npos) {
    file.pending.resize(ctrlZ);
    file.atEnd = true;  // nothing after the end-of-file mark is read
    return !file.pending.empty();
  }
  if (got == 0) file.atEnd = true;
  return got > 0;
}

// The next byte of an input file without taking it; -1 at the end.
int Peek(OpenFile& file) {
  if (file.pendingAt >= file.pending.size() && !Fill(file)) return -1;
  return static_cast<unsigned char>(file.pending[file.pendingAt]);
}

void WriteAll(int fd, const std::string& bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) FailErrno(errno, path);
    if (put == 0) Fail(kDiskFull);
    done += static_cast<size_t>(put);
  }
}

// pwrite of all of `bytes`; returns 0 or the errno of the failure.
int PwriteAll(int fd, const std::string& bytes, int64_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                           static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    done += static_cast<size_t>(put);
  }
  return 0;
}

// DOS folds only the ASCII letters.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return a[i] == '\0' && i == b.size();
}

// Whether an entry is at `path` (a link counts, whatever it leads to): from
// a kept listing of its directory when there is one, else one lstat.
bool There(const std::string& path) {
  if (const std::optional<bool> held = listings::Holds(path)) return *held;
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `directory` that differs from `name` only in case, the first
// in sorted order; false when there is none.
bool MatchIgnoringCase(const std::string& directory, const std::string& name, std::string& match) {
  if (name == "." || name == "..") return false;
  const std::optional<std::vector<std::string>> names = listings::Of(directory);
  if (!names) return false;
  // Sorted: the first that matches is the first in sorted order.
  for (const std::string& entry : *names) {
    if (EqualIgnoringCase(entry.c_str(), name)) {
      match = entry;
      return true;
    }
  }
  return false;
}

// One component of a path and whether a slash followed it.
struct Component {
  std::string name;
  bool slash;
};

// `root` and the first `count` components, joined as Resolve gives them.
std::string Joined(const std::string& root, const std::vector<Component>& parts, size_t count) {
  std::string path = root;
  for (size_t i = 0; i < count; ++i) {
    path += parts[i].name;
    if (parts[i].slash) path += "/";
  }
  return path;
}

// The directory a component is looked up in, from the path before it.
std::string DirectoryOf(const std::string& before) {
  if (before.empty()) return ".";
  if (before.size() > 1 && before.back() == '/') return before.substr(0, before.size() - 1);
  return before;
}

}  // namespace

namespace {

// Resolve's work; `seen` is set when the path was found as written, so a
// caller that only asks whether it exists need not look again.
std::string ResolveNoting(const std::string& path, bool& seen) {
  seen = false;
  std::string rest = path;
  std::replace(rest.begin(), rest.end(), '\\', '/');
  std::string result;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    // A DOS drive: only C:, and only where the sysop says what it stands for.
    std::string driveC = Current().GetEnv("LAMPWRIGHT_DRIVE_C");
    if ((rest[0] | 0x20) != 'c' || driveC.empty()) {
      throw RunTimeError(kPathNotFound, path, "no LAMPWRIGHT_DRIVE_C for this drive");
    }
    while (driveC.size() > 1 && driveC.back() == '/') driveC.pop_back();
    result = driveC;
    rest = rest.substr(2);
    if (result != "/") result += "/";
  } else if (!rest.empty() && rest[0] == '/') {
    result = "/";
  }
  std::vector<Component> parts;
  size_t at = 0;
  while (at <= rest.size()) {
    size_t slash = rest.find('/', at);
    if (slash == std::string::npos) slash = rest.size();
    std::string name = rest.substr(at, slash - at);
    at = slash + 1;
    if (!name.empty()) parts.push_back({name, at <= rest.size()});
  }
  // A path that exists as written is used as written: one look.
  const std::string written = Joined(result, parts, parts.size());
  if (parts.empty()) return written;
  if (There(written)) {
    seen = true;
    return written;
  }
  // Else the longest part of it that exists as written, and the case-blind
  // search only from the first component that does not.
  size_t known = parts.size() - 1;
  while (known > 0 && !There(Joined(result, parts, known))) --known;
  result = Joined(result, parts, known);
  bool missing = false;  // once a directory is missing, nothing below it exists
  for (size_t i = known; i < parts.size(); ++i) {
    std::string name = parts[i].name;
    if (!missing) {
      // The first component was looked at as written already.
      const bool asWritten = i > known && There(result + name);
      std::string match;
      if (!asWritten && MatchIgnoringCase(DirectoryOf(result), name, match)) {
        name = match;
      } else if (!asWritten) {
        missing = true;
      }
    }
    result += name;
    if (parts[i].slash) result += "/";
  }
  return result;
}

}  // namespace

std::string Resolve(const std::string& path) {
  bool seen = false;
  return ResolveNoting(path, seen);
}

int FreeFile() {
  for (int number = 1; number <= kHighestNumber; ++number) {
    if (Table().count(number) == 0) return number;
  }
  Fail(kDeviceIoError);  // no "Too many files" in the door's table
}

void OpenInput(int number, const std::string& path) { Open(number, path, Mode::kInput, O_RDONLY); }

void OpenTextInput(int number, const std::string& path) {
  Open(number, path, Mode::kInput, O_RDONLY, 0, kLargestTextFile);
}

void OpenOutput(int number, const std::string& path) {
  Open(number, path, Mode::kOutput, O_WRONLY | O_CREAT | O_TRUNC);
}

void OpenAppend(int number, const std::string& path) {
  Open(number, path, Mode::kAppend, O_WRONLY | O_CREAT | O_APPEND);
}

void OpenRandom(int number, const std::string& path, int recordLength) {
  if (recordLength <= 0) Fail(kIllegalFunctionCall);
  Open(number, path, Mode::kRandom, O_RDWR | O_CREAT, recordLength);
}

bool IsOpen(int number) { return Table().count(number) != 0; }

bool Eof(int number) {
  OpenFile& file = GetIn(number, Mode::kInput);
  return Peek(file) < 0;
}

std::string LineInput(int number) {
  OpenFile& file = GetIn(number, Mode::kInput);
  if (Peek(file) < 0) throw RunTimeError(kInputPastEnd, file.path, "the file ends early");
  std::string line;
  for (;;) {
    int c = Peek(file);
    if (c < 0) break;
    ++file.pendingAt;
    if (c == '\n') break;
    if (c == '\r') {
      if (Peek(file) == '\n') ++file.pendingAt;
      break;
    }
    // No line of a text the door reads is longer than a string can be.
    if (line.size() >= kLongestLine) {
      throw RunTimeError(kOutOfStringSpace, file.path, "a line longer than 32767 bytes");
    }
    line.push_back(static_cast<char>(c));
  }
  return line;
}

void Print(int number, const std::string& text) {
  OpenFile& file = Get(number);
  if (file.mode != Mode::kOutput && file.mode != Mode::kAppend) Fail(kBadFileMode);
  WriteAll(file.fd, text, file.path);
}

int64_t Lof(int number) {
  OpenFile& file = Get(number);
  struct stat st;
  if (::fstat(file.fd, &st) != 0) FailErrno(errno, file.path);
  return static_cast<int64_t>(st.st_size);
}

std::string GetRecord(int number, int32_t record) {
  OpenFile& file = GetIn(number, Mode::kRandom);
  if (record <= 0) Fail(kBadRecordNumber);
  const int64_t length = file.recordLength;
  const int64_t offset = (static_cast<int64_t>(record) - 1) * length;
  const bool cached = file.blockStart >= 0 && offset >= file.blockStart &&
                      offset + length <= file.blockStart + kWindowBytes + length;
  if (!cached) {
    // Aligned windows, each long enough for any record that starts inside it,
    // so scrolling both ways and searching forward stay in the cache.
    file.blockStart = offset / kWindowBytes * kWindowBytes;
    // Sized to what the file holds, so a small book costs no big buffer.
    int64_t want = std::clamp<int64_t>(Lof(number) - file.blockStart, 0, kWindowBytes + length);
    file.block.resize(static_cast<size_t>(want));
    size_t got = 0;
    while (got < file.block.size()) {
      ssize_t n = ::pread(file.fd, file.block.data() + got, file.block.size() - got,
                          static_cast<off_t>(file.blockStart + static_cast<int64_t>(got)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int error = errno;
        file.blockStart = -1;
        FailErrno(error, file.path);
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    file.block.resize(got);
  }
  const int64_t from = offset - file.blockStart;
  const int64_t available = static_cast<int64_t>(file.block.size()) - from;
  if (available >= length) {
    return file.block.substr(static_cast<size_t>(from), static_cast<size_t>(length));
  }
  // Bytes beyond the end of the file read as NULs, as a DOS GET leaves them.
  std::string data(static_cast<size_t>(length), '\0');
  if (available > 0) {
    file.block.copy(data.data(), static_cast<size_t>(available), static_cast<size_t>(from));
  }
  return data;
}

void PutRecord(int number, int32_t record, const std::string& data) {
  OpenFile& file = GetIn(number, Mode::kRandom);
  if (record <= 0) Fail(kBadRecordNumber);
  std::string bytes = data;
  bytes.resize(static_cast<size_t>(file.recordLength), '\0');
  int64_t offset = (static_cast<int64_t>(record) - 1) * file.recordLength;
  file.blockStart = -1;  // the cached block may hold the old bytes
  if (int error = PwriteAll(file.fd, bytes, offset)) FailErrno(error, file.path);
}

void Close(int number) {
  auto it = Table().find(number);
  if (it == Table().end()) return;  // closing a closed number does nothing, as in BASIC
  int fd = it->second->fd;
  std::string path = it->second->path;
  Table().erase(it);
  if (::close(fd) != 0 && errno != EINTR) FailErrno(errno, path);
}

void CloseAll() {
  // Every descriptor is released even when one close reports a failure.
  int firstError = 0;
  std::string firstPath;
  for (auto& [number, file] : Table()) {
    if (::close(file->fd) != 0 && errno != EINTR && firstError == 0) {
      firstError = errno;
      firstPath = file->path;
    }
  }
  Table().clear();
  if (firstError != 0) FailErrno(firstError, firstPath);
}

std::string AbsolutePath(const std::string& path) {
  std::string resolved = Resolve(path);
  if (!resolved.empty() && resolved[0] == '/') return resolved;
  char* here = ::getcwd(nullptr, 0);
  if (here == nullptr) return resolved;
  std::string absolute = here;
  std::free(here);
  if (resolved == ".") return absolute;
  if (resolved.rfind("./", 0) == 0) resolved = resolved.substr(2);
  return absolute + (absolute == "/" ? "" : "/") + resolved;
}

bool Exists(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  bool seen = false;
  const std::string resolved = ResolveNoting(path, seen);
  return seen || There(resolved);
}

namespace {

// `path` as Resolve gives it; false for a name DOS would refuse or a path
// Resolve fails on.
bool TryResolve(const std::string& path, std::string& resolved) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  try {
    resolved = Resolve(path);
  } catch (const RunTimeError&) {
    return false;
  }
  return true;
}

}  // namespace

bool ExistsAsSpelled(const std::string& path) {
  std::string resolved;
  if (!TryResolve(path, resolved)) return false;
  std::string given = path;
  std::replace(given.begin(), given.end(), '\\', '/');
  auto name = [](const std::string& p) { return p.substr(p.find_last_of('/') + 1); };
  struct stat st;
  return name(resolved) == name(given) && ::stat(resolved.c_str(), &st) == 0 &&
         !S_ISDIR(st.st_mode);
}

bool CanOpenForReading(const std::string& path) {
  std::string resolved;
  if (!TryResolve(path, resolved)) return false;
  // A name a kept listing does not hold is not there to open.
  if (listings::Holds(resolved) == std::optional<bool>(false)) return false;
  // Never waits, and never opens what is no regular file: a FIFO, socket
  // or device counts as there, and its reader then refuses it at once (a
  // socket cannot even be opened, and opening a device may act on it).
  struct stat there;
  if (::stat(resolved.c_str(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISDIR(there.st_mode)) {
    return true;
  }
  int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  bool file = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return file;
}

std::string ReadAll(const std::string& path, int64_t bound) {
  CheckName(path);
  return ReadBounded(Resolve(path), bound);
}

namespace {

// A file without any write permission is the board's read-only file: it is
// refused as a denied open, also for a door running as root (whose open
// would ignore the mode).
void RefuseReadOnly(const struct stat& st, const std::string& path) {
  if ((st.st_mode & 0222) == 0) {
    throw RunTimeError(kPermissionDenied, path, std::strerror(EACCES));
  }
}

// The file a path leads to: symlinks followed to the real file. A path that
// does not exist (or a symlink to a file not yet there) stays as it is; the
// write then creates the file it leads to.
std::string RealFile(const std::string& resolved) {
  char* real = ::realpath(resolved.c_str(), nullptr);
  if (real == nullptr) return resolved;
  std::string result(real);
  std::free(real);
  return result;
}

// Whether users other than the directory's owner may add or rename files in
// it (group or others may write, or it is sticky as /tmp is).
bool SharedDirectory(const std::string& directory) {
  struct stat st;
  return ::stat(directory.c_str(), &st) != 0 || (st.st_mode & (S_ISVTX | S_IWGRP | S_IWOTH)) != 0;
}

// Writes `bytes` into the open file `fd` in place: room for them first (so a
// full disk fails before the old contents change, where the file system can
// say so), then the bytes, the length, and the disk. 0 or the errno.
int RewriteInPlace(int fd, const std::string& bytes) {
  if (!bytes.empty() && ::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size())) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL) {
    return errno;
  }
  if (int error = PwriteAll(fd, bytes, 0)) return error;
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

// The new contents in a temporary file beside `real`, with its owner, group
// and mode, renamed over it. False (nothing changed) when the temporary file
// cannot carry them (the owner cannot be given), so the caller writes in
// place; a failure of the write itself is thrown, the temporary file gone.
bool ReplaceByRename(const std::string& real, const struct stat* old, const std::string& bytes) {
  std::string directory = ParentOf(real);
  size_t slash = real.find_last_of('/');
  std::string base = slash == std::string::npos ? real : real.substr(slash + 1);
  std::string temp =
      (slash == std::string::npos ? std::string() : directory + "/") + "." + base + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) FailErrno(errno, real);
  mode_t mode;
  if (old != nullptr) {
    mode = old->st_mode & 07777;
    struct stat mine;
    if (::fstat(fd, &mine) != 0 || ((mine.st_uid != old->st_uid || mine.st_gid != old->st_gid) &&
                                    ::fchown(fd, old->st_uid, old->st_gid) != 0)) {
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  int error = 0;
  if (::fchmod(fd, mode) != 0) error = errno;
  if (error == 0) error = PwriteAll(fd, bytes, 0);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && ::rename(temp.c_str(), real.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    FailErrno(error, real);
  }
  if (old == nullptr) listings::NoteCreated(real);
  // The rename itself survives a crash once the directory is on disk.
  int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace

void WriteBack(const std::string& path, const std::string& bytes) {
  CheckName(path);
  const std::string resolved = Resolve(path);
  // Links followed only where no other user could have planted one.
  const std::string link = UnsafeLinkOnPath(resolved);
  if (!link.empty()) throw RunTimeError(kPermissionDenied, resolved, link);
  const std::string real = RealFile(resolved);
  struct stat old;
  const bool exists = ::stat(real.c_str(), &old) == 0;
  RequireTheFileRead(path, resolved, exists ? &old : nullptr);
  if (exists && S_ISDIR(old.st_mode)) Fail(kPathFileAccess);
  if (exists && !S_ISREG(old.st_mode)) {
    throw RunTimeError(kPathFileAccess, real, "not a regular file (a FIFO, device or socket)");
  }
  if (exists) RefuseReadOnly(old, real);
  if (exists) {
    // Opened for writing first: a file the door may not write fails as that
    // open does, before anything changes. No link is followed any more, and
    // the file opened must still be the one looked at.
    auto openReal = [&] {
      const int fd =
          ::open(real.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
      if (fd < 0) FailErrno(errno, real);
      struct stat now;
      if (::fstat(fd, &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino) {
        ::close(fd);
        RequireTheFileRead(path, resolved, nullptr);
        throw RunTimeError(kPathFileAccess, real, "changed while it was written, not written");
      }
      return fd;
    };
    int fd = openReal();
    const bool renameSafe = old.st_nlink == 1 && ::access(ParentOf(real).c_str(), W_OK) == 0 &&
                            !SharedDirectory(ParentOf(real));
    if (renameSafe) {
      ::close(fd);
      if (ReplaceByRename(real, &old, bytes)) {
        struct stat written;
        if (::stat(real.c_str(), &written) == 0) RememberRead(path, written);
        return;
      }
      fd = openReal();
    }
    // Hard links, a directory the door may not create files in or that
    // other users may write, or an owner the door cannot give a new file:
    // the board's file itself.
    int error = RewriteInPlace(fd, bytes);
    ::close(fd);
    if (error != 0) FailErrno(error, real);
    return;
  }
  struct stat linkSt;
  if (::lstat(resolved.c_str(), &linkSt) == 0) {
    // A symlink to a file not there yet: created where the link points.
    int fd = OpenSafely(resolved, O_WRONLY | O_CREAT);
    int error = RewriteInPlace(fd, bytes);
    ::close(fd);
    if (error != 0) FailErrno(error, resolved);
    return;
  }
  ReplaceByRename(real, nullptr, bytes);
}

void CheckWritable(const std::string& path) {
  CheckName(path);
  const std::string resolved = Resolve(path);
  int fd = OpenDescriptor(resolved, O_WRONLY);
  struct stat st;
  const bool statted = ::fstat(fd, &st) == 0;
  ::close(fd);
  RequireTheFileRead(path, resolved, statted ? &st : nullptr);
  if (statted) RefuseReadOnly(st, resolved);
}

void WriteInPlace(const std::string& path, int64_t offset, const std::string& bytes) {
  CheckName(path);
  if (offset < 0) Fail(kBadRecordNumber);
  std::string resolved = Resolve(path);
  int fd = OpenDescriptor(resolved, O_WRONLY);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    FailErrno(error, resolved);
  }
  try {
    RequireTheFileRead(path, resolved, &st);
  } catch (const RunTimeError&) {
    ::close(fd);
    throw;
  }
  if ((st.st_mode & 0222) == 0) {
    ::close(fd);
    RefuseReadOnly(st, resolved);
  }
  int error = PwriteAll(fd, bytes, offset);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // A write that grew the file and then failed is cut back, so no torn
  // record is left past the old end.
  if (error != 0 && offset + static_cast<int64_t>(bytes.size()) > st.st_size) {
    if (::ftruncate(fd, st.st_size) != 0) {
      // Nothing more can be done; the first error is the one reported.
    }
  }
  ::close(fd);
  if (error != 0) FailErrno(error, resolved);
}

}  // namespace platform::files
