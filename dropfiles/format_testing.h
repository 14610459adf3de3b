// Test support for the drop-file formats: text files from their lines,
// binary records built byte by byte, and the failure a reader or writer
// ended with.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/error_testing.h"
#include "runtime/run_time_error.h"
#include "session/session.h"
#include "startup/memory_door.h"

namespace format_testing {

using Lines = std::vector<std::string>;

/// The file a board writes from `lines`: each followed by CR LF.
inline std::string FileText(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

inline Lines Replaced(Lines lines, int line, const std::string& text) {
  lines[line - 1] = text;
  return lines;
}

/// A format's exit as a test runs it: the writer, and the minutes the
/// session holds when the writer runs (the used minutes only for the formats
/// that write them; otherwise the session's stay as they are).
struct Exit {
  void (*writer)() = nullptr;
  int16_t minutesLeft = 60;
  std::optional<int16_t> minutesUsed = std::nullopt;
};

/// An in-memory door whose drop file `name` is the session's, left through
/// `exit`.
class DropFileDoor : public MemoryDoor {
 public:
  DropFileDoor(std::string name, Exit how) : exit(how), name_(std::move(name)) {
    DoorSession.dropFilePath = name_;
  }
  /// Gives the session the minutes of `exit` and runs its writer.
  void RunExit() {
    DoorSession.minutesLeft = exit.minutesLeft;
    if (exit.minutesUsed) DoorSession.minutesUsed = *exit.minutesUsed;
    exit.writer();
  }
  /// RunExit, then the drop file it left.
  std::string Written() {
    RunExit();
    return ReadFile(name_);
  }

  Exit exit;

 private:
  std::string name_;
};

/// A DropFileDoor whose text drop file holds `lines`.
class TextDropFileDoor : public DropFileDoor {
 public:
  TextDropFileDoor(const std::string& name, const Lines& lines, Exit how = {})
      : DropFileDoor(name, how) {
    WriteFile(name, FileText(lines));
  }
};

/// A binary record of `size` bytes, filled with `fill`, written field by
/// field at the offsets of a format's table.
class RecordBuilder {
 public:
  explicit RecordBuilder(size_t size, char fill = ' ') : bytes_(size, fill) {}
  /// Every byte a different value from its neighbours, so a byte the door
  /// should not touch shows when it changes.
  RecordBuilder& Pattern(int seed) {
    for (size_t i = 0; i < bytes_.size(); ++i)
      bytes_[i] = static_cast<char>((i * 37 + seed) & 0xFF);
    return *this;
  }
  /// `text` padded with `pad` to a field of `size` bytes.
  RecordBuilder& Field(size_t offset, size_t size, const std::string& text, char pad = ' ') {
    std::string field = text;
    field.resize(size, pad);
    return Text(offset, field);
  }
  RecordBuilder& Text(size_t offset, const std::string& text) {
    bytes_.replace(offset, text.size(), text);
    return *this;
  }
  RecordBuilder& Int16(size_t offset, int value) {
    bytes_[offset] = static_cast<char>(value & 0xFF);
    bytes_[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
    return *this;
  }
  RecordBuilder& Int32(size_t offset, int64_t value) {
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return *this;
  }
  RecordBuilder& Byte(size_t offset, int value) {
    bytes_[offset] = static_cast<char>(value);
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

inline int Int16At(const std::string& bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) |
                              (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

inline int64_t Int32At(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
  return static_cast<int32_t>(value);
}

// The run-time error a body ended with (runtime/error_testing.h).
using platform::Failure;
using platform::FailureOf;

}  // namespace format_testing
