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

}  // namespace

PreparedVerse PrepareOsisVerse(std::string_view osis) {
  PreparedVerse verse;
  verse.source.reserve(osis.size());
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
      if (HasAttribute(tag, "canonical=\"true\"") && !inner.empty()) {
        verse.titles.emplace_back(inner);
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
    } else if (size_t n = c == '<' ? StrongsTagLength(plain, at) : 0) {
      blank = false;  // the tag stood after its word: "vida <H2416>," is "vida,"
      at += n;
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
      if (blank && !out.empty()) out.push_back(' ');
      blank = false;
      out.push_back(c);
      ++at;
    }
  }
  return out;
}

}  // namespace books
