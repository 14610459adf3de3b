// The one harness of every drop-file target: the input becomes the drop file
// (and the files read beside it), the reader runs under the error trap, and
// what it accepted is written back and read again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

struct DropFileSetup {
  /// dropFilePath as start-up would leave it (upper case).
  const char* path;
  /// The files the input fills, in order: with one name the whole input is
  /// that file; with several, the parts between "\n--\n" separators.
  std::vector<const char*> files;
  /// The reader to run; ReadDropFile (the selection by name) when null.
  void (*read)() = nullptr;
  /// Whether the format is written back at exit.
  bool writesBack = true;
  /// Whether the port comes from a port name ("COM2:"), which keeps it to 0
  /// to 15; a format with a port number of its own takes any number.
  bool portFromName = true;
  /// Whether the reader may end the door without a log line (the PCBoard
  /// kinds end silently on an empty connect speed or a short PCBOARD.SYS).
  bool silentEnds = false;
  /// Whether the writer may end the door through the trap on values its
  /// reader took (USERS.SYS: a security level above 255 does not fit the
  /// user record's byte).
  bool writerMayFail = false;
  /// Whether the part after the listed files is the PCBoard user file, named
  /// by line 29 of the listed PCBOARD.DAT. Inputs naming a file outside the
  /// run's directory are skipped: the writer changes that file in place.
  bool pcboardUserFile = false;
};

/// Runs one input through the reader and, when it was accepted, the writer
/// and the reader again. Aborts on a broken property:
///   - anything escaping the error trap, or a wait that never ends;
///   - a reader that ends the door without one well-formed log line (or with
///     more than one, for the kinds that may end silently);
///   - a writer failing on what its reader accepted (unless it may), a file
///     left open after a reader or writer returns;
///   - a port named outside 0 to 15, or a local flag outside 1/0;
///   - a drop file the door wrote that it cannot read back.
int FuzzDropFile(const uint8_t* data, size_t size, const DropFileSetup& setup);

}  // namespace fuzz
