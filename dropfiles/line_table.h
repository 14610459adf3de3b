// A text drop file as a table of lines: which session field each line reads
// into and is written from, plus the kept lines the door only hands back. A
// format's unit holds its table and the few rules that are not one-line
// mappings (its own lines).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "session/session.h"

namespace dropfiles {

enum class LineKind {
  kText,      // a text field, read and written as it stands
  kInt16,     // a number field, 16-bit; written in decimal without a blank
  kInt32,     // a number field, 32-bit
  kKeptText,  // held unchanged for the writer
  kKept16,    // kept number, 16-bit
  kKept32,    // kept number, 32-bit
  kOwn,       // the format's own rule
};

struct LineField {
  LineKind kind;
  std::string DoorSessionRecord::*text = nullptr;
  int16_t DoorSessionRecord::*int16 = nullptr;
  int32_t DoorSessionRecord::*int32 = nullptr;
};

constexpr LineField TextLine(std::string DoorSessionRecord::*field) {
  return {LineKind::kText, field};
}
constexpr LineField Int16Line(int16_t DoorSessionRecord::*field) {
  return {LineKind::kInt16, nullptr, field};
}
constexpr LineField Int32Line(int32_t DoorSessionRecord::*field) {
  return {LineKind::kInt32, nullptr, nullptr, field};
}
constexpr LineField KeptTextLine() { return {LineKind::kKeptText}; }
constexpr LineField Kept16Line() { return {LineKind::kKept16}; }
constexpr LineField Kept32Line() { return {LineKind::kKept32}; }
constexpr LineField OwnLine() { return {LineKind::kOwn}; }

/// Reads `lines` (index 0 is line 1) into the session in line order; a kOwn
/// line goes to `own(line, text)` at its turn. Numbers too wide for their
/// field are run-time error 6.
void ReadLines(std::span<const LineField> table, const std::vector<std::string>& lines,
               const std::function<void(int, const std::string&)>& own);
/// The lines written from the session, one per table row; a kOwn line is
/// `own(line)`.
std::vector<std::string> WrittenLines(std::span<const LineField> table,
                                      const std::function<std::string(int)>& own);

/// The kept text of `line` (empty when none was read).
std::string KeptText(int line);
/// The kept number of `line` (0 when none was read).
int32_t KeptNumber(int line);

}  // namespace dropfiles
