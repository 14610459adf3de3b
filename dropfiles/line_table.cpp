// Reading and writing a text drop file by its table of lines.
#include "dropfiles/line_table.h"

#include "runtime/conversions.h"

namespace dropfiles {

void ReadLines(std::span<const LineField> table, const std::vector<std::string>& lines,
               const std::function<void(int, const std::string&)>& own) {
  DoorSessionRecord& s = DoorSession;
  for (size_t index = 0; index < table.size(); ++index) {
    const LineField& field = table[index];
    const int line = static_cast<int>(index) + 1;
    const std::string value = index < lines.size() ? lines[index] : std::string();
    switch (field.kind) {
      case LineKind::kText:
        s.*field.text = value;
        break;
      case LineKind::kInt16:
        s.*field.int16 = TextToInt16(value);
        break;
      case LineKind::kInt32:
        s.*field.int32 = TextToInt32(value);
        break;
      case LineKind::kKeptText:
        s.kept.text[line] = value;
        break;
      case LineKind::kKept16:
        s.kept.number[line] = TextToInt16(value);
        break;
      case LineKind::kKept32:
        s.kept.number[line] = TextToInt32(value);
        break;
      case LineKind::kOwn:
        own(line, value);
        break;
    }
  }
}

std::vector<std::string> WrittenLines(std::span<const LineField> table,
                                      const std::function<std::string(int)>& own) {
  const DoorSessionRecord& s = DoorSession;
  std::vector<std::string> lines;
  lines.reserve(table.size());
  for (size_t index = 0; index < table.size(); ++index) {
    const LineField& field = table[index];
    const int line = static_cast<int>(index) + 1;
    switch (field.kind) {
      case LineKind::kText:
        lines.push_back(s.*field.text);
        break;
      case LineKind::kInt16:
        lines.push_back(std::to_string(s.*field.int16));
        break;
      case LineKind::kInt32:
        lines.push_back(std::to_string(s.*field.int32));
        break;
      case LineKind::kKeptText:
        lines.push_back(KeptText(line));
        break;
      case LineKind::kKept16:
      case LineKind::kKept32:
        lines.push_back(std::to_string(KeptNumber(line)));
        break;
      case LineKind::kOwn:
        lines.push_back(own(line));
        break;
    }
  }
  return lines;
}

std::string KeptText(int line) {
  auto it = DoorSession.kept.text.find(line);
  return it == DoorSession.kept.text.end() ? std::string() : it->second;
}

int32_t KeptNumber(int line) {
  auto it = DoorSession.kept.number.find(line);
  return it == DoorSession.kept.number.end() ? 0 : it->second;
}

}  // namespace dropfiles
