#include "tools/cp437_encode.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/cp437.h"

namespace books {
namespace {

// Code page 437 byte of each character the console's table gives, sorted by
// character for a binary search. Bytes a terminal would act on are left out.
using InverseTable = std::array<std::pair<char32_t, unsigned char>, 256>;

const InverseTable& Inverse(int* size) {
  static int count = 0;
  static const InverseTable table = [] {
    InverseTable t{};
    for (int byte = 0x20; byte < 0xFF; ++byte) {
      if (byte == 0x7F) continue;
      t[count++] = {platform::kCp437ToUnicode[byte], static_cast<unsigned char>(byte)};
    }
    std::sort(t.begin(), t.begin() + count);
    return t;
  }();
  *size = count;
  return table;
}

// Runs of code points whose plain letter is one character each, 64 to a
// row; '~' where a row's character has no single-letter spelling.
struct LetterRow {
  char32_t first;
  std::string_view letters;
};
constexpr LetterRow kLetterRows[] = {
    // Latin-1 letters, Latin Extended-A and -B
    {0x00C0, "AAAAAA~CEEEEIIIIDNOOOOOxOUUUUY~~aaaaaa~ceeeeiiiidnooooo~ouuuuy~y"},
    {0x0100, "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi~~JjKkkLlLlLlL"},
    {0x0140, "lLlNnNnNn~NnOoOoOo~~RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs"},
    {0x0180, "bBBb~~~Cc~DDd~~~~FfG~~~IKkl~~NnOOo~~Pp~~~~~tTtTUu~VYyZz~~~~~~~~~"},
    {0x01C0, "~~~~~~~~~~~~~AaIiOoUuUuUuUuUu~AaAa~~GgGgKkOoOo~~j~~~Gg~~NnAa~~Oo"},
    {0x0200, "AaAaEeEeIiIiOoOoRrRrUuUuSsTt~~HhNd~~ZzAaEeOoOoOoOoYylnt~~~ACcLTs"},
    {0x0240, "z~~B~~EeJj~qRrYy"},
    // Greek and Coptic
    {0x0370, "Hh~~~~~~~~~~~~;J~~~~~~A~EEI~O~YOiABGDEZE~IKLMNXOPR~STY~~~OIYaeei"},
    {0x03B0, "yabgdeze~iklmnxoprssty~~~oiyoyo~~~~~~~~~~~~~~w~q~s~~~~~~~~~~~~~~"},
    {0x03F0, "~~~~~~~~~~Ss~~~~"},
    // Latin Extended Additional (Vietnamese, transliterations)
    {0x1E00, "AaBbBbBbCcDdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMm"},
    {0x1E40, "MmMmNnNnNnNnOoOoOoOoPpPpRrRrRrRrSsSsSsSsSsTtTtTtTtUuUuUuUuUuVvVv"},
    {0x1E80, "WwWwWwWwWwXxXxYyZzZzZzhtwya~~~~~AaAaAaAaAaAaAaAaAaAaAaAaEeEeEeEe"},
    {0x1EC0, "EeEeEeEeIiIiOoOoOoOoOoOoOoOoOoOoOoOoUuUuUuUuUuUuUuYyYyYyYy~~~~Yy"},
    // Greek Extended (polytonic Greek: breathings and accents dropped)
    {0x1F00, "aaaaaaaaAAAAAAAAeeeeee~~EEEEEE~~eeeeeeeeEEEEEEEEiiiiiiiiIIIIIIII"},
    {0x1F40, "oooooo~~OOOOOO~~yyyyyyyy~Y~Y~Y~YooooooooOOOOOOOOaaeeeeiiooyyoo~~"},
    {0x1F80, "aaaaaaaaAAAAAAAAeeeeeeeeEEEEEEEEooooooooOOOOOOOOaaaaa~aaAAAAA~i~"},
    {0x1FC0, "~~eee~eeEEEEE~~~iiii~~iiIIII~~~~yyyyrryyYYYYR~~~~~ooo~ooOOOOO~~~"},
};

// Spellings that are not one letter: ligatures, Greek letters written with
// two, punctuation and symbols, the Hebrew alphabet. Sorted by code point.
struct Spelling {
  char32_t character;
  std::string_view text;
};
// clang-format off
constexpr Spelling kSpellings[] = {
    {0x00A0, " "},    // no-break space (0xFF would reach the caller as telnet's IAC)
    {0x00A6, "|"},  {0x00A8, "\""}, {0x00A9, "(c)"}, {0x00AE, "(R)"}, {0x00AF, "-"},
    {0x00B3, "3"},  {0x00B4, "'"},  {0x00B8, ","},  {0x00B9, "1"},  {0x00BE, "3/4"},
    {0x00D7, "x"},  {0x00DE, "Th"}, {0x00FE, "th"}, {0x0132, "IJ"}, {0x0133, "ij"},
    {0x0149, "'n"}, {0x0152, "OE"}, {0x0153, "oe"}, {0x01C4, "DZ"}, {0x01C5, "Dz"},
    {0x01C6, "dz"}, {0x01C7, "LJ"}, {0x01C8, "Lj"}, {0x01C9, "lj"}, {0x01CA, "NJ"},
    {0x01CB, "Nj"}, {0x01CC, "nj"}, {0x01E2, "AE"}, {0x01E3, "ae"}, {0x01F1, "DZ"},
    {0x01F2, "Dz"}, {0x01F3, "dz"}, {0x01FC, "AE"}, {0x01FD, "ae"},
    {0x037E, ";"},    // Greek question mark
    {0x0387, "."},    // Greek ano teleia
    {0x0398, "Th"}, {0x03A6, "Ph"}, {0x03A7, "Ch"}, {0x03A8, "Ps"}, {0x03B8, "th"},
    {0x03C2, "s"},    // final sigma
    {0x03C6, "ph"}, {0x03C7, "ch"}, {0x03C8, "ps"}, {0x03DB, "st"}, {0x03F7, "Sh"},
    {0x03F8, "sh"},
    // Hebrew letters, as they are commonly transliterated
    {0x05D0, "'"},  {0x05D1, "b"},  {0x05D2, "g"},  {0x05D3, "d"},  {0x05D4, "h"},
    {0x05D5, "v"},  {0x05D6, "z"},  {0x05D7, "ch"}, {0x05D8, "t"},  {0x05D9, "y"},
    {0x05DA, "k"},  {0x05DB, "k"},  {0x05DC, "l"},  {0x05DD, "m"},  {0x05DE, "m"},
    {0x05DF, "n"},  {0x05E0, "n"},  {0x05E1, "s"},  {0x05E2, "'"},  {0x05E3, "f"},
    {0x05E4, "p"},  {0x05E5, "ts"}, {0x05E6, "ts"}, {0x05E7, "q"},  {0x05E8, "r"},
    {0x05E9, "sh"}, {0x05EA, "t"},  {0x05F3, "'"},  {0x05F4, "\""},
    {0x1E9E, "SS"},   // Latin capital sharp s
    // General punctuation: spaces, dashes, quotation marks, ellipsis
    {0x2000, " "},  {0x2001, " "},  {0x2002, " "},  {0x2003, " "},  {0x2004, " "},
    {0x2005, " "},  {0x2006, " "},  {0x2007, " "},  {0x2008, " "},  {0x2009, " "},
    {0x200A, " "},  {0x2010, "-"},  {0x2011, "-"},  {0x2012, "-"},  {0x2013, "-"},
    {0x2014, "--"}, {0x2015, "--"},  {0x2016, "||"}, {0x2018, "'"},  {0x2019, "'"},
    {0x201A, "'"},  {0x201B, "'"},  {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""},
    {0x201F, "\""}, {0x2020, "+"},  {0x2021, "+"},  {0x2024, "."},  {0x2025, ".."},
    {0x2026, "..."}, {0x2027, "-"},  {0x2028, " "},  {0x2029, " "},  {0x202F, " "},
    {0x2030, "%."}, {0x2032, "'"},  {0x2033, "\""}, {0x2035, "'"},  {0x2036, "\""},
    {0x2039, "<"},  {0x203A, ">"},  {0x2043, "-"},  {0x2044, "/"},  {0x205F, " "},
    {0x20AC, "EUR"}, {0x2122, "TM"}, {0x2212, "-"},  {0x2215, "/"},  {0x2217, "*"},
    {0x3000, " "},
};
// clang-format on

static_assert(std::is_sorted(std::begin(kSpellings), std::end(kSpellings),
                             [](const Spelling& a, const Spelling& b) {
                               return a.character < b.character;
                             }),
              "kSpellings must stay sorted for the binary search");

// Characters that only decorate a neighbour or do not show at all.
struct Range {
  char32_t first, last;
};
constexpr Range kSilent[] = {
    {0x00AD, 0x00AD},  // soft hyphen
    {0x0300, 0x036F},  // combining diacritical marks
    {0x0591, 0x05C7},  // Hebrew cantillation marks and points
    {0x200B, 0x200F},  // zero-width characters, direction marks
    {0x202A, 0x202E},  // direction embeddings
    {0x2060, 0x2064},  // word joiner, invisible operators
    {0xFE00, 0xFE0F},  // variation selectors
    {0xFEFF, 0xFEFF},  // byte order mark
};

std::string_view TableSpelling(char32_t c) {
  auto spelling = std::lower_bound(std::begin(kSpellings), std::end(kSpellings), c,
                                   [](const Spelling& s, char32_t v) { return s.character < v; });
  if (spelling != std::end(kSpellings) && spelling->character == c) return spelling->text;
  for (const LetterRow& row : kLetterRows) {
    if (c >= row.first && c < row.first + row.letters.size()) {
      size_t at = c - row.first;
      if (row.letters[at] != '~') return row.letters.substr(at, 1);
    }
  }
  return {};
}

// Decodes one UTF-8 character at `at`, advancing it. Overlong forms,
// surrogates and stray bytes decode as the Latin-1 character of their first
// byte, one byte long.
char32_t DecodeUtf8(std::string_view text, size_t* at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(*at);
  int length = lead < 0x80           ? 1
               : (lead >> 5) == 0x6  ? 2
               : (lead >> 4) == 0xE  ? 3
               : (lead >> 3) == 0x1E ? 4
                                     : 0;
  char32_t c = length == 1   ? lead
               : length == 2 ? lead & 0x1F
               : length == 3 ? lead & 0x0F
                             : lead & 0x07;
  bool valid = length > 0 && *at + length <= text.size();
  for (int i = 1; valid && i < length; ++i) {
    unsigned char next = byte(*at + i);
    valid = (next & 0xC0) == 0x80;
    c = (c << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (valid && (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) {
    valid = false;
  }
  if (!valid) {
    *at += 1;
    return lead;
  }
  *at += length;
  return c;
}

}  // namespace

std::string Cp437Spelling(char32_t c, bool* known) {
  if (known) *known = true;
  if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
  if (c == '\t' || c == '\n' || c == '\r') return " ";
  int size = 0;
  const InverseTable& inverse = Inverse(&size);
  auto hit = std::lower_bound(inverse.begin(), inverse.begin() + size,
                              std::pair<char32_t, unsigned char>{c, 0});
  if (hit != inverse.begin() + size && hit->first == c) {
    return std::string(1, static_cast<char>(hit->second));
  }
  for (const Range& range : kSilent) {
    if (c >= range.first && c <= range.last) return {};
  }
  std::string_view spelling = TableSpelling(c);
  if (spelling.empty() && known) *known = false;
  return std::string(spelling);
}

std::string EncodeCp437(std::string_view utf8, std::u32string* unknown) {
  std::string out;
  out.reserve(utf8.size());
  size_t at = 0;
  while (at < utf8.size()) {
    unsigned char byte = static_cast<unsigned char>(utf8[at]);
    if (byte >= 0x20 && byte < 0x7F) {  // the common case: plain ASCII
      out.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    char32_t c = DecodeUtf8(utf8, &at);
    bool known = true;
    out.append(Cp437Spelling(c, &known));
    if (!known && unknown) unknown->push_back(c);
  }
  return out;
}

}  // namespace books
