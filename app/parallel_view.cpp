#include "app/parallel_view.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/reader.h"
#include "app/translations.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "session/session_log.h"

namespace parallel_view {

namespace {

constexpr size_t kRecordLength = 80;
// A book file or an index far larger than the whole Bible's is not one.
constexpr size_t kLargestFile = 16 * 1024 * 1024;

struct ViewRow {
  int32_t line = 0;    // the record in its translation's book file; 0 a blank row
  int32_t anchor = 0;  // the book line of the translation in force it belongs to
  bool second = false;
};

struct View {
  bool active = false;
  std::vector<ViewRow> rows;
  std::vector<int32_t> rowOfLine;  // book line to row, 1-based
  std::string first;               // the two book files' bytes
  std::string second;
  int32_t bookLines = 0;  // the open book's lineCount while the view is on
  int secondIndex = 0;    // into translations::Offered()
};

View& Shown() {
  static View view;
  return view;
}

// The whole file at `path` ("" and false when it cannot be read or is far
// too large).
bool ReadFile(const std::string& path, std::string& bytes) {
  try {
    const std::string resolved = platform::files::Resolve(path);
    if (!platform::files::CanOpenForReading(resolved)) return false;
    bytes = platform::files::ReadAll(resolved, kLargestFile);
  } catch (const platform::RunTimeError& e) {
    session_log::Write(path + ": cannot be read (error " + std::to_string(e.number()) + ")");
    return false;
  }
  return true;
}

std::string Record(const std::string& bytes, int32_t line) {
  const size_t start = static_cast<size_t>(line - 1) * kRecordLength;
  std::string record = start < bytes.size() ? bytes.substr(start, kRecordLength) : "";
  record.resize(kRecordLength, ' ');
  return record;
}

bool Blank(const std::string& bytes, int32_t line) {
  return Record(bytes, line).find_first_not_of(' ') == std::string::npos;
}

int32_t LinesIn(const std::string& bytes) {
  return static_cast<int32_t>((bytes.size() + kRecordLength - 1) / kRecordLength);
}

// Lines `from` to before `to` of one translation as rows, the blank lines at
// the end of the run left out.
void AddRun(View& view, bool second, int32_t from, int32_t to, int32_t anchor) {
  const std::string& bytes = second ? view.second : view.first;
  while (to - 1 > from && Blank(bytes, to - 1)) --to;
  for (int32_t line = from; line < to; ++line) view.rows.push_back({line, anchor, second});
}

// The first line after the verse or heading at `line` in `index`; past the
// book's end for the last.
int32_t EndOfPlace(const translations::BookIndex& index, int32_t line, int32_t lines) {
  auto after =
      std::upper_bound(index.places.begin(), index.places.end(), line,
                       [](int32_t l, const translations::VersePlace& p) { return l < p.line; });
  return after == index.places.end() ? lines + 1 : after->line;
}

void Lay(View& view, const translations::BookIndex& first, const translations::BookIndex& second) {
  view.rows.clear();
  const int32_t firstLines = ReaderState.lineCount;
  const int32_t secondLines = LinesIn(view.second);
  const int32_t start = first.places.front().line;
  AddRun(view, false, 1, start, 1);
  for (size_t i = 0; i < first.places.size(); ++i) {
    const translations::VersePlace& place = first.places[i];
    const int32_t end = i + 1 < first.places.size() ? first.places[i + 1].line : firstLines + 1;
    if (place.verse == 0 && !view.rows.empty()) view.rows.push_back({0, place.line, false});
    AddRun(view, false, place.line, end, place.line);
    if (place.verse == 0) continue;
    const int32_t other = second.LineOf(place.chapter, place.verse);
    if (other > 0) {
      AddRun(view, true, other, EndOfPlace(second, other, secondLines), place.line);
    }
  }
  view.rowOfLine.assign(static_cast<size_t>(firstLines) + 2, 0);
  for (size_t row = 0; row < view.rows.size(); ++row) {
    const ViewRow& r = view.rows[row];
    if (!r.second && r.line > 0 && r.line <= firstLines + 1) {
      view.rowOfLine[static_cast<size_t>(r.line)] = static_cast<int32_t>(row) + 1;
    }
  }
  // A blank line left out shows as the row before it.
  int32_t last = 1;
  for (int32_t& row : view.rowOfLine) {
    if (row == 0) row = last;
    last = row;
  }
}

// Builds the view of the open book; the reason it cannot be shown, or "".
std::string Build(View& view) {
  const std::vector<translations::Translation>& offered = translations::Offered();
  const int book = ReaderState.bookNumber;
  const translations::BookIndex& first = translations::IndexOf(book);
  if (first.Empty()) return "THESE BOOK FILES HAVE NO INDEX OF CHAPTERS AND VERSES";
  view.secondIndex = (translations::Chosen() + 1) % static_cast<int>(offered.size());
  const translations::Translation& other = offered[static_cast<size_t>(view.secondIndex)];
  std::string indexText;
  std::vector<translations::BookIndex> books;
  if (!ReadFile(other.folder + "/" + translations::kIndexFileName, indexText) ||
      !translations::ParseIndex(indexText, nullptr, &books) ||
      books[static_cast<size_t>(book)].Empty()) {
    return other.name + " HAS NO INDEX OF CHAPTERS AND VERSES";
  }
  if (!ReadFile(translations::BookFilePath(std::to_string(book)), view.first) ||
      !ReadFile(other.folder + "/" + std::to_string(book), view.second)) {
    return other.name + " HAS NO " + ReaderState.bookName;
  }
  Lay(view, first, books[static_cast<size_t>(book)]);
  return "";
}

}  // namespace

void Toggle() {
  if (!ModernStyle() || translations::Offered().size() < 2) return;
  View& view = Shown();
  if (view.active) {
    Leave();
    RedrawViewer();
    return;
  }
  const std::string why = Build(view);
  if (!why.empty()) {
    SayInViewer(why);
    return;
  }
  const int32_t top = view.rowOfLine[static_cast<size_t>(std::clamp<int32_t>(
      ReaderState.topLine, 1, static_cast<int32_t>(view.rowOfLine.size()) - 1))];
  view.bookLines = ReaderState.lineCount;
  view.active = true;
  ReaderState.lineCount = static_cast<int32_t>(view.rows.size());
  ReaderState.topLine = top;
  ReaderState.bottomLine = top + 20;
  ReaderState.hitLine = 0;  // its number was a book line
  RedrawViewer();
}

bool Active() { return Shown().active; }

std::string Row(int32_t row) {
  const View& view = Shown();
  if (row < 1 || row > static_cast<int32_t>(view.rows.size()))
    return std::string(kRecordLength, ' ');
  const ViewRow& r = view.rows[static_cast<size_t>(row - 1)];
  if (r.line == 0) return std::string(kRecordLength, ' ');
  return Record(r.second ? view.second : view.first, r.line);
}

bool IsSecond(int32_t row) {
  const View& view = Shown();
  if (!view.active || row < 1 || row > static_cast<int32_t>(view.rows.size())) return false;
  return view.rows[static_cast<size_t>(row - 1)].second;
}

int32_t BookLineOf(int32_t row) {
  const View& view = Shown();
  if (!view.active || view.rows.empty()) return row;
  const size_t at =
      static_cast<size_t>(std::clamp<int32_t>(row, 1, static_cast<int32_t>(view.rows.size())));
  return view.rows[at - 1].anchor;
}

int32_t RowOf(int32_t line) {
  const View& view = Shown();
  if (!view.active) return line;
  return view.rowOfLine[static_cast<size_t>(
      std::clamp<int32_t>(line, 1, static_cast<int32_t>(view.rowOfLine.size()) - 1))];
}

void Leave() {
  View& view = Shown();
  if (!view.active) return;
  const int32_t top = BookLineOf(ReaderState.topLine);
  ReaderState.lineCount = view.bookLines;
  ReaderState.topLine = std::max<int32_t>(1, top);
  ReaderState.bottomLine = ReaderState.topLine + 20;
  ReaderState.hitLine = 0;
  Forget();
}

void Forget() { Shown() = View{}; }

std::string Names(size_t width) {
  const View& view = Shown();
  const std::vector<translations::Translation>& offered = translations::Offered();
  if (!view.active || view.secondIndex >= static_cast<int>(offered.size())) return "";
  const translations::Translation& first = translations::InForce();
  const translations::Translation& second = offered[static_cast<size_t>(view.secondIndex)];
  std::string names = first.name + " | " + second.name;
  if (names.size() > width) names = first.module + " | " + second.module;
  if (names.size() > width) names.resize(width);
  return names;
}

}  // namespace parallel_view
