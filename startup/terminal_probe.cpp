#include "startup/terminal_probe.h"

#include <algorithm>

namespace terminal_probe {

namespace {

// "é" in UTF-8: two bytes that code page 437 shows as two characters.
constexpr const char* kProbe = "\xc3\xa9";
constexpr int kLastColumn = 80;

std::string Position(const std::string& escape, int row, int column) {
  return escape + "[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

void KeepTail(std::string& received, const std::string& more) {
  if (more.size() >= kAnswerTail) {
    received.assign(more, more.size() - kAnswerTail, kAnswerTail);
    return;
  }
  received += more;
  if (received.size() > kAnswerTail) received.erase(0, received.size() - kAnswerTail);
}

std::vector<CursorReport> CursorReports(const std::string& received) {
  std::vector<CursorReport> reports;
  for (size_t at = received.find('\x1b'); at != std::string::npos;
       at = received.find('\x1b', at + 1)) {
    size_t i = at + 1;
    if (i >= received.size() || received[i] != '[') continue;
    ++i;
    auto number = [&received, &i](int& value) {
      const size_t from = i;
      value = 0;
      while (i < received.size() && received[i] >= '0' && received[i] <= '9') {
        if (value < 10000) value = value * 10 + (received[i] - '0');
        ++i;
      }
      return i > from;
    };
    CursorReport report;
    if (!number(report.row) || i >= received.size() || received[i] != ';') continue;
    ++i;
    if (!number(report.column) || i >= received.size() || received[i] != 'R') continue;
    reports.push_back(report);
  }
  return reports;
}

std::string Utf8Request(const std::string& escape) {
  return escape + "[6n" + kProbe + escape + "[6n";
}

bool DecodesUtf8(const std::vector<CursorReport>& reports) {
  if (reports.size() < kReportsAsked) return false;
  const CursorReport& before = reports[0];
  const CursorReport& after = reports[1];
  return before.column < kLastColumn - 1 && after.row == before.row &&
         after.column == before.column + 1;
}

std::string Cleanup(const std::vector<CursorReport>& reports, const std::string& escape) {
  if (reports.size() < kReportsAsked) return "";
  const CursorReport& before = reports[0];
  const CursorReport& after = reports[1];
  if (before.row < 1 || before.column < 1) return "";
  std::string cleanup = Position(escape, before.row, before.column);
  if (after.row == before.row) {
    // Exactly the cells the probe took: one or two.
    cleanup.append(static_cast<size_t>(std::clamp(after.column - before.column, 0, 2)), ' ');
  } else {
    // Wrapped at the right edge: the rest of the row, and the start of the
    // next one up to where the probe ended.
    cleanup.append(static_cast<size_t>(std::clamp(kLastColumn + 1 - before.column, 0, 2)), ' ');
    if (after.row > before.row && after.column > 1) {
      cleanup += Position(escape, after.row, 1);
      cleanup.append(static_cast<size_t>(std::min(after.column - 1, 2)), ' ');
    }
  }
  return cleanup + Position(escape, before.row, before.column);
}

}  // namespace terminal_probe
