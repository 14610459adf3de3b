// "S" at the catalogue: a search of the whole Bible of the translation in
// force (app/search_query.h), through the set's search file when it has one
// (app/search_file.h), else verse by verse through the book files; then the
// hit list, each hit shown in its verse with the hit highlighted, and the
// hit the caller picks opened at its verse's first line.
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/reader.h"
#include "app/search_file.h"
#include "app/search_query.h"
#include "app/translations.h"
#include "display/colors.h"
#include "display/display_text.h"
#include "display/screen_primitives.h"
#include "input/get_input.h"
#include "platform/cp437.h"
#include "platform/search_fold.h"
#include "runtime/clock.h"
#include "runtime/conversions.h"
#include "runtime/error_table.h"
#include "runtime/files.h"
#include "runtime/run_time_error.h"
#include "serial/port.h"
#include "session/session.h"
#include "session/session_log.h"

namespace {

using search_query::Query;
using search_query::Term;

constexpr int kTextLength = 50;
constexpr int kAnswerSeconds = 90;
constexpr int kFirstHitRow = 3;
constexpr int kHitsPerPage = 19;  // rows 3 to 21
// The most a book file may hold to be searched: ten times the longest book
// (Psalms, about 360 KB); a mapped book's pages count in the session's
// memory as they are read.
constexpr size_t kLargestBook = size_t{4} << 20;

// The syntax, shown above the question.
constexpr std::string_view kSyntax[] = {
    "Whole words, in any order: lamp feet     A phrase: \"lamp unto\"",
    "A word's start: bless*                  Letters inside words too: *ove",
    "Only in a book, a range, a testament: in Ps: lamp   Matt 5-7: light   NT: love",
    "Case and accents do not matter: corazon finds coraz\xa2n.",
};
constexpr int kSyntaxRow = 3;

// A path as the door opens it, "" when it cannot be resolved.
std::string Resolved(const std::string& path) {
  try {
    return platform::files::Resolve(path);
  } catch (const platform::RunTimeError&) {
    return "";
  }
}

// The search file of the translation in force, mapped once and mapped
// again when the file on disk is another one (a new build, another set).
struct OpenSearchFile {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec changed {};
  std::unique_ptr<search_file::Mapped> file;
  bool logged = false;  // a missing file was logged, for the set:
  std::string loggedMissing;
};

const search_file::Mapped* SearchFileInForce() {
  static OpenSearchFile open;
  const std::string path = Resolved(translations::BookFilePath(search_file::kFileName));
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    open.file.reset();
    const std::string set = translations::BookFilePath("");
    if (!open.logged || open.loggedMissing != set) {
      open.logged = true;
      open.loggedMissing = set;
      session_log::Write(
          session_log::PathForLog(translations::BookFilePath(search_file::kFileName)) +
          " is missing: the whole-Bible search reads the book files, more slowly");
    }
    return nullptr;
  }
  if (open.file && open.path == path && open.device == st.st_dev && open.inode == st.st_ino &&
      open.changed.tv_sec == st.st_ctim.tv_sec && open.changed.tv_nsec == st.st_ctim.tv_nsec) {
    return open.file.get();
  }
  open.path = path;
  open.device = st.st_dev;
  open.inode = st.st_ino;
  open.changed = st.st_ctim;
  std::string why;
  open.file = search_file::Mapped::Open(path, &why);
  // Built from these book files: each the size it was built from (a set
  // whose books were replaced without a new search file is read the slow
  // way rather than shown at the wrong lines).
  for (int book = 1; open.file && book <= 66; ++book) {
    const std::string bookPath = Resolved(translations::BookFilePath(std::to_string(book)));
    struct stat bookStat {};
    const int64_t size =
        !bookPath.empty() && ::stat(bookPath.c_str(), &bookStat) == 0 ? bookStat.st_size : 0;
    if (size != open.file->header().bookBytes[book]) {
      why = "built from other book files than these (book " + std::to_string(book) + ")";
      open.file.reset();
    }
  }
  if (!open.file) {
    session_log::Write(session_log::PathForLog(path) + ": " + why +
                       ", not used: the whole-Bible search reads the book files, more slowly");
  }
  return open.file.get();
}

// Whether chapter:verse lies in `range` (a book's whole span when its
// chapter is 0).
bool InScope(const reference::Range& range, int chapter, int verse) {
  if (range.chapter == 0) return true;
  const int endChapter = range.endChapter == 0 ? range.chapter : range.endChapter;
  if (chapter < range.chapter || chapter > endChapter) return false;
  if (chapter == range.chapter && range.verse > 0 && verse < range.verse) return false;
  if (chapter == endChapter && range.endVerse > 0 && verse > range.endVerse) return false;
  return true;
}

// The books a query looks in.
void BookSpan(const Query& query, int* first, int* last) {
  *first = 1;
  *last = 66;
  if (query.testament == 1) *last = 39;
  if (query.testament == 2) *first = 40;
  if (query.scope.book != 0) *first = *last = query.scope.book;
}

template <typename A, typename B>
std::vector<uint32_t> Intersect(const A& a, const B& b) {
  std::vector<uint32_t> both;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
  return both;
}

// The verses of `file` that hold `term`, from `first` to `last` - 1.
std::vector<uint32_t> TermVerses(const search_file::Mapped& file, const Term& term, uint32_t first,
                                 uint32_t last) {
  auto within = [&](std::span<const uint32_t> verses) {
    const auto from = std::lower_bound(verses.begin(), verses.end(), first);
    return std::span<const uint32_t>(from, std::lower_bound(from, verses.end(), last));
  };
  switch (term.kind) {
    case Term::Kind::kInside:
      return file.Inside(term.words.front(), first, last);
    case Term::Kind::kWord: {
      const std::span<const uint32_t> verses = within(file.Postings(term.words.front()));
      return std::vector<uint32_t>(verses.begin(), verses.end());
    }
    case Term::Kind::kPrefix: {
      const std::vector<uint32_t> all = file.PrefixPostings(term.words.front());
      const std::span<const uint32_t> verses = within(all);
      return std::vector<uint32_t>(verses.begin(), verses.end());
    }
    case Term::Kind::kPhrase: {
      // The verses that hold every word, the rarest words first.
      std::vector<std::span<const uint32_t>> lists;
      for (const std::string& word : term.words) lists.push_back(within(file.Postings(word)));
      std::sort(lists.begin(), lists.end(),
                [](const auto& a, const auto& b) { return a.size() < b.size(); });
      std::vector<uint32_t> verses(lists.front().begin(), lists.front().end());
      for (size_t w = 1; w < lists.size() && !verses.empty(); ++w) {
        verses = Intersect(verses, lists[w]);
      }
      return verses;
    }
  }
  return {};
}

std::vector<BibleHit> SearchFile(const search_file::Mapped& file, const Query& query) {
  int firstBook = 0, lastBook = 0;
  BookSpan(query, &firstBook, &lastBook);
  uint32_t first = file.header().bookFirstVerse[firstBook];
  uint32_t last = file.header().bookFirstVerse[lastBook + 1];
  if (query.scope.chapter != 0) {
    while (first < last &&
           !InScope(query.scope, file.VerseAt(first).chapter, file.VerseAt(first).verse)) {
      ++first;
    }
    uint32_t end = first;
    while (end < last && InScope(query.scope, file.VerseAt(end).chapter, file.VerseAt(end).verse)) {
      ++end;
    }
    last = end;
  }
  std::vector<uint32_t> verses;
  bool started = false;
  for (const Term& term : query.terms) {
    std::vector<uint32_t> these = TermVerses(file, term, first, last);
    if (term.kind == Term::Kind::kPhrase) {
      std::erase_if(these, [&](uint32_t v) {
        size_t at = 0, length = 0;
        return !search_query::FindTerm(term, file.Folded(v), 0, &at, &length);
      });
    }
    verses = started ? Intersect(verses, these) : std::move(these);
    started = true;
    if (verses.empty()) break;
  }
  std::vector<BibleHit> hits;
  hits.reserve(verses.size());
  for (uint32_t v : verses) {
    const search_file::Verse& verse = file.VerseAt(v);
    hits.push_back({verse.book, static_cast<int32_t>(verse.firstLine), verse.lines,
                    static_cast<int16_t>(verse.chapter), static_cast<int16_t>(verse.verse), v});
  }
  return hits;
}

// A book file mapped read-only; null when it is missing or unreadable.
std::unique_ptr<search_file::FileMap> MapBook(int book) {
  const std::string path = Resolved(translations::BookFilePath(std::to_string(book)));
  if (path.empty()) return nullptr;
  std::string why;
  std::unique_ptr<search_file::FileMap> map = search_file::FileMap::Open(path, kLargestBook, &why);
  if (!map && why.rfind("larger than", 0) == 0) {
    session_log::Write(session_log::PathForLog(path) + ": " + why + ", left out of the search");
  }
  return map;
}

// The slow way, for a set without a search file: every verse of the books
// in scope rebuilt from its lines and matched. Nothing of it stays.
std::vector<BibleHit> SearchBooks(const Query& query) {
  int firstBook = 0, lastBook = 0;
  BookSpan(query, &firstBook, &lastBook);
  std::vector<BibleHit> hits;
  std::string folded;
  for (int book = firstBook; book <= lastBook; ++book) {
    PortHonourCarrierSignal();  // the board's hang-up between two books
    const std::unique_ptr<search_file::FileMap> map = MapBook(book);
    if (!map) continue;
    const std::string_view bytes = map->Bytes();
    const int32_t lineCount = static_cast<int32_t>((bytes.size() + 79) / 80);
    for (const search_query::Unit& unit :
         search_query::UnitsOf(translations::IndexOf(book).places, lineCount)) {
      if (query.scope.book == book && !InScope(query.scope, unit.chapter, unit.verse)) continue;
      folded = search_query::UnitText(unit, bytes.data(), bytes.size());
      platform::SearchFoldBytes(folded.data(), folded.size(), folded.data());
      if (search_query::Matches(query, folded)) {
        hits.push_back({book, unit.firstLine, unit.lines, unit.chapter, unit.verse, -1});
      }
    }
  }
  return hits;
}

// The text of a hit's verse, nothing in it that drives the terminal.
std::string HitText(const BibleHit& hit) {
  const search_file::Mapped* file = SearchFileInForce();
  if (file != nullptr && hit.number >= 0 && hit.number < file->VerseCount()) {
    return platform::HarmlessText(file->Text(static_cast<uint32_t>(hit.number)));
  }
  const std::unique_ptr<search_file::FileMap> map = MapBook(hit.book);
  if (!map) return "";
  const search_query::Unit unit{hit.line, hit.lines, hit.chapter, hit.verse};
  return platform::HarmlessText(
      search_query::UnitText(unit, map->Bytes().data(), map->Bytes().size()));
}

// The terms whose matches are highlighted: a phrase's words one by one, so
// a phrase that wraps onto the next line is marked on both.
std::vector<Term> HighlightTerms(const std::string& text) {
  std::vector<Term> terms;
  for (const Term& term : search_query::Parse(text, BookNamesInForce()).terms) {
    if (term.kind != Term::Kind::kPhrase) {
      terms.push_back(term);
      continue;
    }
    for (const std::string& word : term.words) terms.push_back({Term::Kind::kWord, {word}});
  }
  return terms;
}

// Where `terms` match in `folded`, as sorted, merged spans.
std::vector<std::pair<size_t, size_t>> Spans(const std::vector<Term>& terms,
                                             std::string_view folded) {
  std::vector<std::pair<size_t, size_t>> spans;
  for (const Term& term : terms) {
    size_t from = 0, at = 0, length = 0;
    while (from < folded.size() && search_query::FindTerm(term, folded, from, &at, &length)) {
      spans.emplace_back(at, at + length);
      from = at + std::max<size_t>(length, 1);
    }
  }
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<size_t, size_t>> merged;
  for (const auto& span : spans) {
    if (!merged.empty() && span.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, span.second);
    } else {
      merged.push_back(span);
    }
  }
  return merged;
}

// `text` on `row` from `column`, the spans in black on cyan.
void DrawSpans(const std::string& text, const std::vector<std::pair<size_t, size_t>>& spans,
               int row, int column, int fg, int bg, bool newLine) {
  size_t at = 0;
  for (const auto& [start, end] : spans) {
    const size_t from = std::min(start, text.size());
    const size_t to = std::min(end, text.size());
    if (from > at) {
      DisplayText(text.substr(at, from - at),
                  {.fg = fg, .bg = bg, .row = row, .column = column + static_cast<int>(at)});
    }
    if (to > from) {
      DisplayText(
          text.substr(from, to - from),
          {.fg = kBlack, .bg = kCyan, .row = row, .column = column + static_cast<int>(from)});
    }
    at = std::max(at, to);
  }
  DisplayText(text.substr(std::min(at, text.size())), {.fg = fg,
                                                       .bg = bg,
                                                       .row = row,
                                                       .column = column + static_cast<int>(at),
                                                       .newLine = newLine});
}

// "Psalms 119:105"; "Psalms 23" for a psalm's title; "Psalms line 4711" for
// book files without an index.
std::string Reference(const BibleHit& hit) {
  std::string text = BookNameOf(hit.book) + " ";
  if (hit.chapter == 0) return text + "line " + std::to_string(hit.line);
  text += std::to_string(hit.chapter);
  if (hit.verse > 0) text += ":" + std::to_string(hit.verse);
  return text;
}

void DrawHitPage(const std::vector<BibleHit>& hits, size_t first, const std::string& text) {
  ClearScreen(kBlack);
  char title[128];
  std::snprintf(title, sizeof title, "%zu %s \"%s\" in the whole Bible", hits.size(),
                hits.size() == 1 ? "verse holds" : "verses hold", text.c_str());
  DrawScreenTitle(title);
  const size_t last = std::min(hits.size(), first + kHitsPerPage);
  DisplayText("Hits " + std::to_string(first + 1) + "-" + std::to_string(last) + " of " +
                  std::to_string(hits.size()),
              {.fg = kBrightWhite, .row = 2, .column = 1});
  const std::vector<Term> terms = HighlightTerms(text);
  for (size_t i = first; i < last; ++i) {
    const int row = kFirstHitRow + static_cast<int>(i - first);
    const std::string reference = std::to_string(i + 1) + ". " + Reference(hits[i]) + "  ";
    DisplayText(reference, {.fg = kYellow, .row = row, .column = 1});
    const std::string verse = HitText(hits[i]);
    const std::string folded = platform::SearchFolded(verse);
    std::vector<std::pair<size_t, size_t>> spans = Spans(terms, folded);
    // The verse cut around its first hit, "..." where it was cut.
    const size_t room = 79 - std::min<size_t>(79 - 10, reference.size());
    const size_t hit = spans.empty() ? 0 : spans.front().first;
    const size_t hitLength = spans.empty() ? 0 : spans.front().second - hit;
    size_t start = 0, width = verse.size();
    bool before = false;
    if (verse.size() > room) {
      if (hit > room / 4) {
        start = hit - room / 4;
        const size_t blank = verse.find(' ', start);  // from a word's start near it
        if (blank != std::string::npos && blank < hit) start = blank + 1;
        before = true;
      }
      width = room - (before ? 3 : 0);
      if (verse.size() - start > width) width -= 3;
      if (hit + hitLength > start + width && hitLength <= width) start = hit + hitLength - width;
    }
    const size_t lead = before ? 3 : 0;
    std::string part = (before ? "..." : "") + verse.substr(start, width);
    if (start + width < verse.size()) part += "...";
    for (auto& [from, to] : spans) {
      from = lead + (from < start ? 0 : std::min(from - start, width));
      to = lead + (to < start ? 0 : std::min(to - start, width));
    }
    DrawSpans(part, spans, row, static_cast<int>(reference.size()) + 1, kWhite, kBlack, false);
  }
}

void DrawSyntax() {
  for (size_t i = 0; i < std::size(kSyntax); ++i) {
    DisplayText(std::string(kSyntax[i]),
                {.fg = kWhite, .row = kSyntaxRow + static_cast<int>(i), .column = 1});
  }
}

}  // namespace

reference::BookNames BookNamesInForce() {
  reference::BookNames names(67);
  for (int book = 1; book <= 66; ++book) {
    const translations::BookIndex& index = translations::IndexOf(book);
    std::vector<std::string>& own = names[static_cast<size_t>(book)];
    if (!index.title.empty()) own.push_back(index.title);
    own.insert(own.end(), index.aliases.begin(), index.aliases.end());
  }
  return names;
}

std::vector<BibleHit> SearchBible(const std::string& text) {
  const Query query = search_query::Parse(text, BookNamesInForce());
  if (!query.error.empty()) return {};
  const search_file::Mapped* file = SearchFileInForce();
  return file != nullptr ? SearchFile(*file, query) : SearchBooks(query);
}

std::string_view FoldedRecords(int book, int64_t bookBytes) {
  const search_file::Mapped* file = SearchFileInForce();
  return file != nullptr ? file->Records(book, bookBytes) : std::string_view();
}

bool DrawHitRow(int32_t line, int row, const std::string& record) {
  const bool inHit =
      line >= ReaderState.hitLine && line < ReaderState.hitLine + ReaderState.hitLines;
  if (ModernStyle() && ReaderState.hitLine > 0 && inHit) {
    std::vector<std::pair<size_t, size_t>> spans;
    if (!ReaderState.hitQuery.empty()) {
      spans = Spans(HighlightTerms(ReaderState.hitQuery), platform::SearchFolded(record));
    } else if (line == ReaderState.hitLine && !ReaderState.hitText.empty()) {
      const size_t at = SearchFold(record).find(SearchFold(ReaderState.hitText));
      if (at != std::string::npos) spans.emplace_back(at, at + ReaderState.hitText.size());
    }
    if (!spans.empty()) {
      DrawSpans(record, spans, row, 1, kBrightWhite, kBlue, true);
      return true;
    }
  }
  if (ReaderState.markFirst > 0 && line >= ReaderState.markFirst && line <= ReaderState.markLast) {
    DisplayText(
        record,
        {.fg = kYellow, .bg = kBlue, .row = row, .column = 1, .newLine = true, .center = true});
    return true;
  }
  return false;
}

void SearchBibleScreen() {
  // What a search of many hits took from the heap goes back to the system
  // when the screen is left, so a session keeps no more after a search than
  // before it (the hits that N goes on through excepted).
  struct GiveBackTheHeap {
    ~GiveBackTheHeap() { malloc_trim(0); }
  } giveBack;
  ShownScreen shown("searching the whole Bible");
  DrawScreenTitle("Search the whole Bible");
  DrawSyntax();
  std::string text;
  std::vector<BibleHit> hits;
  for (;;) {
    DoorSession.newlineOffOnce = 1;
    text = AskInViewer("SEARCH THE WHOLE BIBLE FOR: ", kTextLength, kAnswerSeconds);
    if (Trim(text).empty() || text == "-1") return;  // nothing typed, or the time-out
    const Query query = search_query::Parse(text, BookNamesInForce());
    if (!query.error.empty()) {
      SayOnPromptRow(query.error, 2);
      continue;
    }
    hits = SearchBible(text);
    if (!hits.empty()) break;
    // Said in one line; the caller may type another search at once.
    SayOnPromptRow("No verse holds " + text, 2);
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
    ReaderState.hitLines = hit.lines;
    ReaderState.hitText = text;
    ReaderState.hitQuery = text;
    ClearScreen(kBlack);
    OpenBookAt(std::to_string(hit.book), BookNameOf(hit.book), hit.line);
    return;
  }
}
