#include "tools/verse_cleaner.h"

#include <array>

namespace books {
namespace {

// The name of the tag that starts at `tag` ('<'), without a leading '/'.
std::string_view TagName(std::string_view tag) {
  size_t begin = tag.size() > 1 && tag[1] == '/' ? 2 : 1;
  size_t end = tag.find_first_of(" \t\n/>", begin);
  if (end == std::string_view::npos) end = tag.size();
  return tag.substr(begin, end - begin);
}

bool IsClosingTag(std::string_view tag) { return tag.size() > 1 && tag[1] == '/'; }
bool IsEmptyTag(std::string_view tag) { return tag.size() > 1 && tag[tag.size() - 2] == '/'; }
bool HasAttribute(std::string_view tag, std::string_view attribute) {
  return tag.find(attribute) != std::string_view::npos;
}

// The end of an element whose opening tag ends just before `from`: the
// position after its closing tag, or the end of the text when it has none.
size_t SkipElement(std::string_view osis, size_t from, std::string_view name,
                   std::string_view* inner) {
  std::string closing = "</" + std::string(name) + ">";
  size_t end = osis.find(closing, from);
  if (end == std::string_view::npos) end = osis.size();
  if (inner) *inner = osis.substr(from, end - from);
  return end == osis.size() ? end : end + closing.size();
}

// Characters after which a blank never follows (openers, dashes) and before
// which a blank never stands (closers, punctuation, dashes): where a
// footnote sat next to one of them, no blank takes its place.
constexpr std::array<std::string_view, 12> kOpeners = {"(",
                                                       "[",
                                                       "{",
                                                       "-",
                                                       "/",
                                                       "\xE2\x80\x9C",
                                                       "\xE2\x80\x98",
                                                       "\xC2\xBF",
                                                       "\xC2\xA1",
                                                       "\xC2\xAB",
                                                       "\xE2\x80\x94",
                                                       "\xE2\x80\x93"};
constexpr std::array<std::string_view, 20> kClosers = {".",
                                                       ",",
                                                       ";",
                                                       ":",
                                                       "!",
                                                       "?",
                                                       ")",
                                                       "]",
                                                       "}",
                                                       "-",
                                                       "/",
                                                       "'",
                                                       "\"",
                                                       "\xE2\x80\x9D",
                                                       "\xE2\x80\x99",
                                                       "\xC2\xBB",
                                                       "\xE2\x80\x94",
                                                       "\xE2\x80\x93",
                                                       "\xE2\x80\xA6",
                                                       "\xC2\xB7"};

bool EndsWithAny(std::string_view text, auto const& set) {
  for (std::string_view s : set) {
    if (text.ends_with(s)) return true;
  }
  return false;
}
bool StartsWithAny(std::string_view text, auto const& set) {
  for (std::string_view s : set) {
    if (text.starts_with(s)) return true;
  }
  return false;
}

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of a leftover source marker at `at` ('\'): a backslash, letters,
// digits, an optional '*' closing it ("\nd", "\nd*", "\w1"). A lone
// backslash counts as a marker of length 1.
size_t MarkerLength(std::string_view text, size_t at) {
  size_t end = at + 1;
  while (end < text.size() && IsLower(text[end])) ++end;
  while (end < text.size() && IsDigit(text[end])) ++end;
  if (end < text.size() && text[end] == '*') ++end;
  return end - at;
}

// Length of a Strong's tag at `at` ('<'): "<G5547>", "<H0430>", "<H1234a>";
// 0 when there is none.
size_t StrongsTagLength(std::string_view text, size_t at) {
  size_t end = at + 1;
  if (end >= text.size() || (text[end] != 'G' && text[end] != 'H')) return 0;
  ++end;
  size_t digits = end;
  while (end < text.size() && IsDigit(text[end])) ++end;
  if (end == digits) return 0;
  if (end < text.size() && IsLower(text[end])) ++end;
  if (end >= text.size() || text[end] != '>') return 0;
  return end + 1 - at;
}

// Blanks of the plain rendering: ASCII white space and the no-break space.
size_t BlankLength(std::string_view text, size_t at) {
  char c = text[at];
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
  if (text.substr(at, 2) == "\xC2\xA0") return 2;
  return 0;
}

constexpr std::string_view kPilcrow = "\xC2\xB6";

// The code point of the UTF-8 sequence that starts at `at`; 0 for a broken one.
char32_t CodePointAt(std::string_view text, size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return c;
  int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  char32_t point = c & (0x7F >> length);
  for (int i = 1; i < length; ++i) point = (point << 6) | (text[at + i] & 0x3F);
  return point;
}

// Letters of the languages the modules are in: ASCII and Latin with accents.
bool IsLetter(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
}

// The last visible character of `source` (tags skipped), 0 when none.
char32_t LastVisible(std::string_view source) {
  size_t end = source.size();
  while (end > 0) {
    if (source[end - 1] == '>') {
      const size_t open = source.rfind('<', end - 1);
      if (open == std::string_view::npos) return 0;
      end = open;
      continue;
    }
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(source[start]) & 0xC0) == 0x80) --start;
    return CodePointAt(source, start);
  }
  return 0;
}

// The first visible character of `osis` from `at` (tags skipped), 0 when none.
char32_t NextVisible(std::string_view osis, size_t at) {
  while (at < osis.size() && osis[at] == '<') {
    const size_t close = osis.find('>', at);
    if (close == std::string_view::npos) return 0;
    at = close + 1;
  }
  return at < osis.size() ? CodePointAt(osis, at) : 0;
}

// The text of `osis` without its tags, lower case for ASCII letters.
std::string VisibleText(std::string_view osis) {
  std::string text;
  bool inTag = false;
  for (char c : osis) {
    if (c == '<') inTag = true;
    if (!inTag) text.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    if (c == '>') inTag = false;
  }
  return text;
}

// The last word of the visible text of `source`, lower case for ASCII.
std::string LastWord(std::string_view source) {
  const std::string text = VisibleText(source);
  size_t end = text.size();
  size_t start = text.find_last_of(" \t\n,.;:!?()", end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1);
}

// Spanish object pronouns that join the verb before them ("dijole",
// "traedme"), and the words after which they stand apart as words of their
// own ("no lo hizo", "como lo oimos", "Jehova los acose"): the pronoun then
// precedes the verb.
constexpr std::array<std::string_view, 11> kEnclitics = {"le", "les", "lo", "los", "la", "las",
                                                         "me", "te",  "se", "nos", "os"};
constexpr std::array<std::string_view, 19> kStandsApart = {"no",
                                                           "que",
                                                           "como",
                                                           "y",
                                                           "e",
                                                           "o",
                                                           "ni",
                                                           "os",
                                                           "ellos",
                                                           "ellas",
                                                           "gentes",
                                                           "dios",
                                                           "cu\xC3\xA1nto",
                                                           "jehov\xC3\xA1",
                                                           "josu\xC3\xA9",
                                                           "jes\xC3\xBAs",
                                                           "se\xC3\xB1or",
                                                           "cristo",
                                                           "quien"};

template <typename Set>
bool InSet(const Set& set, std::string_view word) {
  for (std::string_view s : set) {
    if (s == word) return true;
  }
  return false;
}

// Whether a blank belongs at the edge of an added-words element that the
// module glued to a word: `opening` for its start (inner text `inner`), else
// its end. Only letters meeting letters are glued words.
bool PartAddedWords(std::string_view source, std::string_view osis, size_t next, bool opening,
                    std::string_view inner) {
  if (!IsLetter(LastVisible(source)) || !IsLetter(NextVisible(osis, next))) return false;
  if (!opening) return true;
  const std::string added = VisibleText(inner);
  if (!InSet(kEnclitics, added)) return true;
  return InSet(kStandsApart, LastWord(source));
}

// The Hebrew letter of an acrostic heading ("\u05D0 ALEPH.") has no code
// page 437 form; the heading keeps its Latin name, as modules that mark it
// canonical give it.
std::string WithoutHebrew(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    const char32_t point = CodePointAt(text, at);
    if (!(point >= 0x0590 && point <= 0x05FF)) out.append(text.substr(at, length));
    at += length;
  }
  return out;
}

}  // namespace

PreparedVerse PrepareOsisVerse(std::string_view osis) {
  PreparedVerse verse;
  verse.source.reserve(osis.size());
  bool chapterEnded = false;  // past the chapter's end marker: a title there is a subscription
  size_t at = 0;
  while (at < osis.size()) {
    size_t open = osis.find('<', at);
    verse.source.append(osis.substr(at, open - at));
    if (open == std::string_view::npos) break;
    size_t close = osis.find('>', open);
    if (close == std::string_view::npos) break;  // a broken tag ends the verse
    std::string_view tag = osis.substr(open, close + 1 - open);
    std::string_view name = TagName(tag);
    at = close + 1;
    if (name == "div" && HasAttribute(tag, "type=\"book\"") && HasAttribute(tag, "eID=")) {
      break;  // the book ends here; what follows (a glossary) is no verse text
    }
    if (name == "chapter" && HasAttribute(tag, "eID=")) chapterEnded = true;
    if (name == "transChange" && !IsEmptyTag(tag)) {
      std::string_view inner;
      if (!IsClosingTag(tag)) SkipElement(osis, at, name, &inner);
      if (PartAddedWords(verse.source, osis, at, !IsClosingTag(tag), inner)) {
        verse.source.push_back(' ');
        ++verse.partedWords;
      }
    }
    if (IsClosingTag(tag)) {
      if (name != "note" && name != "title") verse.source.append(tag);
      continue;
    }
    if (name == "note") {
      if (!IsEmptyTag(tag)) at = SkipElement(osis, at, name, nullptr);
      verse.source.push_back(kNoteMark);
    } else if (name == "title") {
      std::string_view inner;
      if (!IsEmptyTag(tag)) at = SkipElement(osis, at, name, &inner);
      if (inner.empty()) continue;
      if (HasAttribute(tag, "canonical=\"true\"")) {
        verse.titles.emplace_back(inner);
      } else if (inner.starts_with("<foreign")) {
        verse.titles.push_back(WithoutHebrew(inner));  // an acrostic heading (Psalm 119)
      } else if (chapterEnded && TagName(tag) == "title" && tag == "<title>") {
        verse.subscriptions.emplace_back(inner);
      }
    } else {
      verse.source.append(tag);
    }
  }
  return verse;
}

std::string CleanPlainVerse(std::string_view plain) {
  std::string out;
  out.reserve(plain.size());
  bool blank = false;  // a blank is due before the next visible character
  size_t at = 0;
  while (at < plain.size()) {
    char c = plain[at];
    if (size_t n = BlankLength(plain, at)) {
      blank = true;
      at += n;
    } else if (c == '\\') {
      at += MarkerLength(plain, at);
    } else if (size_t tag = c == '<' ? StrongsTagLength(plain, at) : 0) {
      blank = false;  // the tag stood after its word: "vida <H2416>," is "vida,"
      at += tag;
    } else if (plain.substr(at).starts_with(kPilcrow)) {
      at += kPilcrow.size();
    } else if (c == kNoteMark) {
      while (at < plain.size() && plain[at] == kNoteMark) ++at;
      std::string_view next = plain.substr(at);
      if (!out.empty() && !next.empty() && !EndsWithAny(out, kOpeners) &&
          !StartsWithAny(next, kClosers) && !BlankLength(plain, at)) {
        blank = true;
      }
    } else {
      // "coins ?" and "come' ?" of the WEB: a question mark closes the word.
      if (blank && !out.empty() && c != '?') out.push_back(' ');
      blank = false;
      out.push_back(c);
      ++at;
    }
  }
  return out;
}

}  // namespace books
