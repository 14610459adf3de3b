// Files the way the door uses them: numbered like DOS/BASIC file handles,
// shared line reading, output that replaces, append, random access with a
// record length. Paths are DOS-like: a backslash separates directories as a
// slash does, and a name is found case-insensitively when its exact spelling
// does not exist. Every failure throws RunTimeError with its DOS number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/safe_open.h"

namespace platform::files {

/// The lowest file number not in use (1 upwards).
int FreeFile();

/// Opens an existing file for shared reading of lines (missing: 53; what is
/// no regular file, a FIFO or device: 75 at once). A line longer than 32767
/// bytes fails with 14 "Out of String Space" when it is read.
void OpenInput(int number, const std::string& path);
/// OpenInput for a text the board or sysop hands over (a drop file, the
/// configuration file, PCBOARD.DAT): one larger than any such file could be
/// (1 MiB) fails with 14 "Out of String Space" before a line is read.
void OpenTextInput(int number, const std::string& path);
/// Opens for output, replacing the file (created when missing).
void OpenOutput(int number, const std::string& path);
/// Opens for appending (created when missing).
void OpenAppend(int number, const std::string& path);
/// Opens for random access with `recordLength`-byte records; a missing file
/// is created empty.
void OpenRandom(int number, const std::string& path, int recordLength);

bool IsOpen(int number);
/// True when a line-input file has nothing more to read.
bool Eof(int number);
/// The next line without its CR LF (a line may also end with LF alone or at
/// the end of the file). Reading at the end: 62.
std::string LineInput(int number);
/// Writes `text` as it stands to an output or append file.
void Print(int number, const std::string& text);
/// Size of the open file in bytes.
int64_t Lof(int number);
/// Record `record` (1-based) of a random file. A record past the end reads
/// as NUL bytes, as a DOS GET does; record 0 or below: 63.
std::string GetRecord(int number, int32_t record);
/// Writes record `record` (1-based) in place; `data` is cut or NUL-padded to
/// the record length.
void PutRecord(int number, int32_t record, const std::string& data);
void Close(int number);
void CloseAll();

/// The path as it exists on disk: each component matched exactly first, else
/// case-insensitively (the first of several in sorted order); components not
/// found are kept as given. Backslashes become slashes, and "C:" maps to the
/// directory named by LAMPWRIGHT_DRIVE_C (a path error without it).
std::string Resolve(const std::string& path);
/// The resolved path from the root (the current directory in front of a
/// relative one), for messages to the sysop.
std::string AbsolutePath(const std::string& path);
/// True when something (a file, a directory...) is at the path.
bool Exists(const std::string& path);
/// True when the file's own name exists in exactly this spelling (the
/// directories before it may differ in case) and is no directory.
bool ExistsAsSpelled(const std::string& path);
/// True when the file can be opened for reading; a FIFO or socket counts as
/// there, for its reader to refuse at once.
bool CanOpenForReading(const std::string& path);
/// Whole contents of a file of at most `bound` bytes (missing: 53; larger:
/// 14, at most bound + 1 bytes read); opened as OpenSafely opens.
std::string ReadAll(const std::string& path, int64_t bound);
/// Writes `bytes` as the whole new contents of the file the path leads to
/// (symlinks followed, none that another user could have planted), keeping
/// its owner, group, mode and hard links. A path that was opened for reading
/// and now leads to another file (or to none) is refused with 75, nothing
/// written. When that is safe (the file's directory writable by the door and
/// by no one but its owner, one link, the owner kept) the
/// bytes go to a temporary file beside it, renamed over it, so nothing is
/// ever half written; otherwise the file is rewritten in place (room taken
/// first, then the bytes, the length, fsync). A file the door may not write
/// fails as opening it for output would, before anything changes; on any
/// failure no temporary file is left.
void WriteBack(const std::string& path, const std::string& bytes);
/// Fails as opening the existing file for output would (missing: 53, denied:
/// 70; a file read that the path no longer leads to: 75), changing nothing: for writers that must
/// know every file can be written before they change the first.
void CheckWritable(const std::string& path);
/// Overwrites `bytes.size()` bytes at `offset` of an existing file in place
/// (for one record of a file other nodes share), whole or not at all.
void WriteInPlace(const std::string& path, int64_t offset, const std::string& bytes);

}  // namespace platform::files
