// "S" at the catalogue: a search of all 66 books of the translation in force,
// listed as book, chapter:verse and line, a page of hits at a time.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/reader.h"
#include "app/translations.h"
#include "display/colors.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "input/get_input.h"
#include "runtime/clock.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/session.h"
#include "session/session_log.h"

namespace {

constexpr size_t kRecordLength = 80;
constexpr int kTextLength = 35;
constexpr int kAnswerSeconds = 90;
constexpr int kFirstHitRow = 3;
constexpr int kHitsPerPage = 19;  // rows 3 to 21

// The search's case folding as one table, so a whole book folds in one pass.
const std::array<char, 256>& FoldTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) {
      t[static_cast<size_t>(c)] = SearchFold(std::string(1, static_cast<char>(c)))[0];
    }
    return t;
  }();
  return table;
}

// The most a book file may hold to be searched: ten times the longest book
// (Psalms, about 360 KB), so one book at a time is all the search holds.
constexpr int64_t kLargestBook = 4 * 1024 * 1024;

// The book file's bytes, "" when it is missing or cannot be read (the hit
// list then simply has nothing from that book); a book over the bound is
// left out with a line in the log.
std::string ReadBook(int book) {
  const std::string path =
      platform::files::Resolve(translations::BookFilePath(std::to_string(book)));
  if (!platform::files::CanOpenForReading(path)) return "";
  try {
    return platform::files::ReadAll(path, kLargestBook);
  } catch (const platform::RunTimeError& e) {
    if (e.number() == kOutOfStringSpace) {
      session_log::Write(session_log::PathForLog(path) + ": " + e.reason() +
                         ", left out of the search");
    }
    return "";
  }
}

// "Psalms 119:105", or "Psalms line 4711" for book files without an index.
std::string Reference(const BibleHit& hit) {
  std::string text = BookNameOf(hit.book) + " ";
  const translations::VersePlace* place = translations::IndexOf(hit.book).At(hit.line);
  if (place == nullptr) return text + "line " + std::to_string(hit.line);
  text += std::to_string(place->chapter);
  if (place->verse > 0) text += ":" + std::to_string(place->verse);
  return text;
}

// The hit's line without the blanks of its indent.
std::string LineText(const std::string& book, int32_t line) {
  std::string text = book.substr(static_cast<size_t>(line - 1) * kRecordLength, kRecordLength);
  return Trim(text);
}

void DrawHitPage(const std::vector<BibleHit>& hits, size_t first, const std::string& text) {
  ClearScreen(kBlack);
  char title[128];
  std::snprintf(title, sizeof title, "%zu %s \"%s\" in the whole Bible", hits.size(),
                hits.size() == 1 ? "verse holds" : "verses hold", text.c_str());
  DrawScreenTitle(title);
  int current = 0;
  std::string book;
  for (size_t i = first; i < hits.size() && i < first + kHitsPerPage; ++i) {
    if (hits[i].book != current) {
      current = hits[i].book;
      book = ReadBook(current);
    }
    const int row = kFirstHitRow + static_cast<int>(i - first);
    const std::string reference = std::to_string(i + 1) + ". " + Reference(hits[i]) + "  ";
    DisplayText(reference, {.fg = kYellow, .row = row, .column = 1});
    std::string line = LineText(book, hits[i].line);
    const size_t room = 79 - std::min<size_t>(79, reference.size());
    if (line.size() > room) line.resize(room);
    DisplayText(line, {.fg = kWhite, .row = row, .column = static_cast<int>(reference.size()) + 1});
  }
}

}  // namespace

std::vector<BibleHit> SearchBible(const std::string& needle) {
  std::vector<BibleHit> hits;
  if (needle.empty()) return hits;
  const std::array<char, 256>& fold = FoldTable();
  for (int book = 1; book <= 66; ++book) {
    PortHonourCarrierSignal();  // the board's hang-up between two books
    std::string text = ReadBook(book);
    for (char& c : text) c = fold[static_cast<unsigned char>(c)];
    const translations::BookIndex& index = translations::IndexOf(book);
    const translations::VersePlace* lastVerse = nullptr;
    size_t from = 0;
    for (size_t at; (at = text.find(needle, from)) != std::string::npos;) {
      const size_t record = at / kRecordLength;
      from = (record + 1) * kRecordLength;  // one hit a line
      // A text that runs over the end of a line is not found, as in a book.
      if (at % kRecordLength + needle.size() > kRecordLength) continue;
      const int32_t line = static_cast<int32_t>(record) + 1;
      const translations::VersePlace* verse = index.At(line);
      if (verse != nullptr && verse == lastVerse) continue;  // one hit a verse
      lastVerse = verse;
      hits.push_back({book, line});
    }
  }
  return hits;
}

void SearchBibleScreen() {
  ShownScreen shown("searching the whole Bible");
  DrawScreenTitle("Search the whole Bible");
  DoorSession.newlineOffOnce = 1;
  const std::string text = AskInViewer("SEARCH THE WHOLE BIBLE FOR: ", kTextLength, kAnswerSeconds);
  if (Trim(text).empty() || text == "-1") return;  // nothing typed, or the time-out
  std::vector<BibleHit> hits = SearchBible(SearchFold(text));
  if (hits.empty()) {
    DisplayText("SEARCH FOR " + text + " FAILED",
                {.fg = kBrightWhite, .bg = kRed, .row = kPromptRow, .column = 1});
    WaitSecondsOrKey(1);
    return;
  }
  size_t first = 0;
  for (;;) {
    DrawHitPage(hits, first, text);
    const bool more = first + kHitsPerPage < hits.size();
    const std::string prompt = std::string("Hit number to read it, ") +
                               (more ? "Enter for more, " : "Enter or ") + "Q for the catalogue: ";
    DoorSession.newlineOffOnce = 1;
    const std::string answer = Trim(AskInMenu(prompt, 5, kAnswerSeconds));
    if (answer.empty() && more) {
      first += kHitsPerPage;
      continue;
    }
    const int number = ToUpper(answer) == "Q" ? 0 : std::atoi(answer.c_str());
    const bool digits =
        !answer.empty() && answer.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || number < 1 || static_cast<size_t>(number) > hits.size()) {
      if (answer.empty() || ToUpper(answer) == "Q" || answer == "-1") return;
      continue;  // not a hit's number: the same page again
    }
    const BibleHit& hit = hits[static_cast<size_t>(number - 1)];
    BibleHits = hits;
    ReaderState.searchText = text;
    ReaderState.searched = true;
    ReaderState.hitLine = hit.line;
    ReaderState.hitText = text;
    ClearScreen(kBlack);
    OpenBookAt(std::to_string(hit.book), BookNameOf(hit.book), hit.line);
    return;
  }
}
