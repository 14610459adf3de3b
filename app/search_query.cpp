#include "app/search_query.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/search_fold.h"

namespace search_query {

namespace {

constexpr size_t kRecordLength = 80;
constexpr int32_t kLongestUnit = 200;

bool WordByte(std::string_view text, size_t i) {
  return i < text.size() && platform::IsWordByte(static_cast<unsigned char>(text[i]));
}

bool WordStart(std::string_view text, size_t i) { return i == 0 || !WordByte(text, i - 1); }

// The words of a folded text.
std::vector<std::string> Words(std::string_view folded) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < folded.size()) {
    while (i < folded.size() && !WordByte(folded, i)) ++i;
    const size_t start = i;
    while (WordByte(folded, i)) ++i;
    if (i > start) words.emplace_back(folded.substr(start, i - start));
  }
  return words;
}

// The start of the first word at or after `from` that starts with `word`
// (and is `word` when `whole`).
size_t FindWord(std::string_view folded, std::string_view word, size_t from, bool whole) {
  for (size_t at = folded.find(word, from); at != std::string_view::npos;
       at = folded.find(word, at + 1)) {
    if (WordStart(folded, at) && (!whole || !WordByte(folded, at + word.size()))) return at;
  }
  return std::string_view::npos;
}

// Whether `words` follow each other from `at` (the first one's start), only
// separators between them; `*end` is the end of the last.
bool PhraseAt(std::string_view folded, const std::vector<std::string>& words, size_t at,
              size_t* end) {
  for (size_t w = 0; w < words.size(); ++w) {
    if (w > 0) {
      while (at < folded.size() && !WordByte(folded, at)) ++at;
    }
    const std::string& word = words[w];
    if (folded.compare(at, word.size(), word) != 0 || WordByte(folded, at + word.size())) {
      return false;
    }
    at += word.size();
  }
  *end = at;
  return true;
}

void AddTerm(Query& query, Term::Kind kind, std::string_view typed) {
  std::string folded = platform::SearchFolded(typed);
  Term term;
  term.kind = kind;
  if (kind == Term::Kind::kInside) {
    // The letters as typed, blanks at the ends dropped.
    const size_t first = folded.find_first_not_of(' ');
    if (first == std::string::npos) return;
    term.words.push_back(folded.substr(first, folded.find_last_not_of(' ') - first + 1));
  } else {
    term.words = Words(folded);
    if (term.words.empty()) return;
    // "lord's" folds to two words: they are a phrase.
    if (term.words.size() > 1 && kind != Term::Kind::kPrefix) term.kind = Term::Kind::kPhrase;
    if (kind == Term::Kind::kPrefix && term.words.size() > 1) {
      // "son's*": the phrase of the words, the last one a prefix, is more
      // than this search does; the first word is taken as the prefix.
      term.words.resize(1);
    }
    if (term.kind == Term::Kind::kPhrase && term.words.size() == 1) term.kind = Term::Kind::kWord;
  }
  query.terms.push_back(std::move(term));
}

// The scope before the colon: "OT", "NT", a book or a range, after an
// optional "in".
void ParseScope(Query& query, std::string_view scope, const reference::BookNames& names) {
  std::string key = platform::SearchFolded(scope);
  const size_t first = key.find_first_not_of(' ');
  key = first == std::string::npos ? "" : key.substr(first);
  if (key.rfind("IN ", 0) == 0) {
    scope.remove_prefix(scope.size() - key.size() + 3);
    key.erase(0, 3);
  }
  while (!key.empty() && key.back() == ' ') key.pop_back();
  if (key == "OT" || key == "OLD TESTAMENT") {
    query.testament = 1;
    return;
  }
  if (key == "NT" || key == "NEW TESTAMENT") {
    query.testament = 2;
    return;
  }
  const reference::Parsed parsed = reference::Parse(scope, names);
  if (parsed.kind == reference::Kind::kReference) {
    query.scope = parsed.range;
    return;
  }
  query.error = parsed.kind == reference::Kind::kNoSuchBook
                    ? "No book called " + parsed.name
                    : "Not a book or a range: " + std::string(scope);
}

}  // namespace

Query Parse(std::string_view text, const reference::BookNames& names) {
  Query query;
  // The scope ends at the first colon that does not stand between the
  // digits of a chapter:verse.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') break;
    if (text[i] != ':') continue;
    const bool digits = i > 0 && i + 1 < text.size() &&
                        std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
                        std::isdigit(static_cast<unsigned char>(text[i + 1]));
    if (digits) continue;
    ParseScope(query, text.substr(0, i), names);
    if (!query.error.empty()) return query;
    text.remove_prefix(i + 1);
    break;
  }
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    if (text[i] == '"') {
      const size_t close = text.find('"', i + 1);
      const size_t end = close == std::string_view::npos ? text.size() : close;
      AddTerm(query, Term::Kind::kPhrase, text.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '"') ++end;
    std::string_view token = text.substr(i, end - i);
    i = end;
    if (token.front() == '*') {
      while (!token.empty() && token.back() == '*') token.remove_suffix(1);
      while (!token.empty() && token.front() == '*') token.remove_prefix(1);
      AddTerm(query, Term::Kind::kInside, token);
    } else if (token.back() == '*') {
      while (!token.empty() && token.back() == '*') token.remove_suffix(1);
      AddTerm(query, Term::Kind::kPrefix, token);
    } else {
      AddTerm(query, Term::Kind::kWord, token);
    }
  }
  if (query.terms.empty()) query.error = "Type the words to search for";
  return query;
}

bool FindTerm(const Term& term, std::string_view folded, size_t from, size_t* at, size_t* length) {
  if (term.words.empty()) return false;
  const std::string& first = term.words.front();
  switch (term.kind) {
    case Term::Kind::kInside: {
      const size_t found = folded.find(first, from);
      if (found == std::string_view::npos) return false;
      *at = found;
      *length = first.size();
      return true;
    }
    case Term::Kind::kWord:
    case Term::Kind::kPrefix: {
      const size_t found = FindWord(folded, first, from, term.kind == Term::Kind::kWord);
      if (found == std::string_view::npos) return false;
      size_t end = found + first.size();
      while (WordByte(folded, end)) ++end;  // a prefix shows its whole word
      *at = found;
      *length = end - found;
      return true;
    }
    case Term::Kind::kPhrase:
      for (size_t found = FindWord(folded, first, from, true); found != std::string_view::npos;
           found = FindWord(folded, first, found + 1, true)) {
        size_t end = 0;
        if (PhraseAt(folded, term.words, found, &end)) {
          *at = found;
          *length = end - found;
          return true;
        }
      }
      return false;
  }
  return false;
}

bool Matches(const Query& query, std::string_view folded) {
  for (const Term& term : query.terms) {
    size_t at = 0, length = 0;
    if (!FindTerm(term, folded, 0, &at, &length)) return false;
  }
  return !query.terms.empty();
}

std::vector<Unit> UnitsOf(const std::vector<translations::VersePlace>& places, int32_t lineCount) {
  std::vector<Unit> units;
  if (places.empty()) {
    for (int32_t line = 1; line <= lineCount; ++line) units.push_back({line, 1, 0, 0});
    return units;
  }
  for (size_t i = 0; i < places.size(); ++i) {
    const translations::VersePlace& p = places[i];
    const int32_t next = i + 1 < places.size() ? places[i + 1].line : lineCount + 1;
    // A heading's own line is no text; what follows it before verse 1 is.
    const int32_t first = p.verse == 0 ? p.line + 1 : p.line;
    if (next <= first) continue;
    // No verse is longer than a few screens: past that the lines of a file
    // that is not what its index says are units of their own.
    const int32_t lines = std::min(next - first, kLongestUnit);
    units.push_back({first, lines, p.chapter, p.verse});
    for (int32_t line = first + lines; line < next; ++line) units.push_back({line, 1, 0, 0});
  }
  return units;
}

std::string UnitText(const Unit& unit, const char* records, size_t size) {
  std::string text;
  for (int32_t n = 0; n < unit.lines; ++n) {
    const size_t start = static_cast<size_t>(unit.firstLine - 1 + n) * kRecordLength;
    if (start >= size) break;
    std::string_view line(records + start, std::min(kRecordLength, size - start));
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    line.remove_suffix(line.size() - line.find_last_not_of(' ') - 1);
    if (n == 0 && unit.verse > 0) {
      // The verse number and the blank after it.
      size_t digits = 0;
      while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
      if (digits > 0 && digits < line.size() && line[digits] == ' ') line.remove_prefix(digits + 1);
    }
    if (!text.empty()) text += ' ';
    text.append(line);
  }
  return text;
}

}  // namespace search_query
