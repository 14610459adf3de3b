// The one way the door opens a file: never waiting on it, only a regular
// file, never through a link another user could have planted, and never
// reading more than the file's bound. Every failure throws RunTimeError with
// its DOS number, the path and the reason.
#pragma once

#include <cstdint>
#include <string>

namespace platform::files {

/// No bound on the file's size (a log, a file written in place).
inline constexpr int64_t kUnbounded = -1;

/// Why following `path` could lead where another user chose: a link on the
/// way (the path's own name or a directory before it) owned by neither the
/// door's user nor the owner of the directory it sits in, while that
/// directory is sticky or writable by its group or others (the kernel's
/// protected_symlinks rule, also where the kernel does not apply it). ""
/// when no such link is on the way.
std::string UnsafeLinkOnPath(const std::string& path);

/// Opens `path` (already resolved) with `flags` (O_RDONLY, O_WRONLY|O_APPEND,
/// O_CREAT... ; O_NONBLOCK, O_NOCTTY and O_CLOEXEC are always added) and
/// returns the descriptor. Refused, before a byte is read or written: a
/// link that UnsafeLinkOnPath names (70); what is no regular file, a FIFO,
/// socket, device or directory (75, at once, also a FIFO nobody reads); a
/// file larger than `bound` bytes by fstat (14); and what the open itself
/// fails with (53 missing, 70 denied...).
int OpenSafely(const std::string& path, int flags, int64_t bound = kUnbounded);

/// The whole file, opened by OpenSafely for reading: larger than `bound`
/// bytes is 14, also for a file that grows while it is read (at most
/// bound + 1 bytes are ever read).
std::string ReadBounded(const std::string& path, int64_t bound);

/// The DOS error number for an errno value (one table for the whole door).
int ErrorFromErrno(int error);

/// The error of a failed system call on `path`: the errno table's number
/// (a missing file whose directory is missing too is 76, as on DOS), the
/// path and the system's reason.
[[noreturn]] void FailErrno(int error, const std::string& path);

}  // namespace platform::files
