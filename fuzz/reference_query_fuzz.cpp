// The reference grammar and the whole-Bible search's query, any text: the
// input is a reference, then "\n--\n" and a search query, then "\n--\n" and a
// verse's text. A reference read is a real span of a book; a query read has
// terms of words only; a term found in the verse lies inside it and is the
// word it names.
#include <string>
#include <string_view>

#include "app/reference.h"
#include "app/search_query.h"
#include "fuzz/fuzz_door.h"
#include "fuzz/fuzz_target.h"
#include "platform/search_fold.h"

namespace {

const reference::BookNames& Names() {
  static const reference::BookNames names = [] {
    reference::BookNames n(67);
    n[19] = {"Salmos", "SAL"};
    n[43] = {"Juan", "SAN JUAN", "JN"};
    n[65] = {"Judas"};
    return n;
  }();
  return names;
}

void CheckRange(const reference::Range& r, const char* what) {
  if (r.book < 1 || r.book > 66) fuzz::Fail(std::string(what) + ": no book of the Bible");
  if (r.chapter == 0) return;
  if (r.chapter < 0 || r.verse < 0 || r.endChapter < r.chapter || r.endVerse < 0 ||
      (r.endChapter == r.chapter && r.verse > 0 && r.endVerse < r.verse)) {
    fuzz::Fail(std::string(what) + ": a span that ends before it starts");
  }
}

int FuzzReferenceQuery(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const reference::Parsed parsed = reference::Parse(fuzz::Part(input, 0), Names());
  if (parsed.kind == reference::Kind::kReference) CheckRange(parsed.range, "a reference");
  if (parsed.kind == reference::Kind::kNoSuchBook && parsed.name.empty()) {
    fuzz::Fail("no book called nothing");
  }

  const search_query::Query query = search_query::Parse(fuzz::Part(input, 1), Names());
  if (query.testament < 0 || query.testament > 2) fuzz::Fail("a testament past the two");
  if (query.scope.book != 0) CheckRange(query.scope, "a scope");
  if (query.error.empty() && query.terms.empty()) fuzz::Fail("a query of no terms");
  const std::string verse = platform::SearchFolded(fuzz::Part(input, 2));
  bool all = !query.terms.empty();
  for (const search_query::Term& term : query.terms) {
    if (term.words.empty()) fuzz::Fail("a term of no words");
    for (const std::string& word : term.words) {
      if (word.empty()) fuzz::Fail("an empty word");
      if (term.kind != search_query::Term::Kind::kInside && word.find(' ') != std::string::npos) {
        fuzz::Fail("a word with a blank in it");
      }
    }
    size_t at = 0, length = 0;
    if (!search_query::FindTerm(term, verse, 0, &at, &length)) {
      all = false;
      continue;
    }
    if (at > verse.size() || length > verse.size() - at) fuzz::Fail("a hit past the verse");
    if (term.kind == search_query::Term::Kind::kWord &&
        verse.compare(at, length, term.words[0]) != 0) {
      fuzz::Fail("a word hit that is not the word");
    }
  }
  if (search_query::Matches(query, verse) != all) fuzz::Fail("a match without every term");
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("reference_query", FuzzReferenceQuery)
