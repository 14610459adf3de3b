// Files the way the door uses them: numbered like DOS/BASIC file handles,
// shared line reading, output that replaces, append, random access with a
// record length. Paths are DOS-like: a backslash separates directories as a
// slash does, and a name is found case-insensitively when its exact spelling
// does not exist. Every failure throws RunTimeError with its DOS number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::files {

/// The lowest file number not in use (1 upwards).
int FreeFile();

/// Opens an existing file for shared reading of lines (missing: 53).
void OpenInput(int number, const std::string& path);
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
/// True when the file can be opened for reading.
bool CanOpenForReading(const std::string& path);
/// Whole contents of a file (missing: 53).
std::string ReadAll(const std::string& path);
/// Replaces the file's contents so that nothing is ever half written: the
/// bytes go to a temporary file in the same directory, which is then renamed
/// over the old one. On failure the old file is left whole and the error is
/// thrown.
void WriteAtomically(const std::string& path, const std::string& bytes);
/// Overwrites `bytes.size()` bytes at `offset` of an existing file in place
/// (for one record of a file other nodes share), whole or not at all.
void WriteInPlace(const std::string& path, int64_t offset, const std::string& bytes);

/// The DOS error number for an errno value (one table for the whole door).
int ErrorFromErrno(int error);

}  // namespace platform::files
