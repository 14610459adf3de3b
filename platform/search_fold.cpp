#include "platform/search_fold.h"

#include <array>

namespace platform {

namespace {

// The letters of code page 437 above 127 with their base letter; a zero
// keeps the letter itself (upper case where the code page has it).
struct Accented {
  unsigned char byte;
  char base;
};
constexpr Accented kAccented[] = {
    {0x80, 'C'}, {0x81, 'U'}, {0x82, 'E'}, {0x83, 'A'}, {0x84, 'A'}, {0x85, 'A'}, {0x86, 'A'},
    {0x87, 'C'}, {0x88, 'E'}, {0x89, 'E'}, {0x8A, 'E'}, {0x8B, 'I'}, {0x8C, 'I'}, {0x8D, 'I'},
    {0x8E, 'A'}, {0x8F, 'A'}, {0x90, 'E'}, {0x93, 'O'}, {0x94, 'O'}, {0x95, 'O'}, {0x96, 'U'},
    {0x97, 'U'}, {0x98, 'Y'}, {0x99, 'O'}, {0x9A, 'U'}, {0xA0, 'A'}, {0xA1, 'I'}, {0xA2, 'O'},
    {0xA3, 'U'}, {0xA4, 'N'}, {0xA5, 'N'},
};
// Letters without a base letter: æ and Æ (one letter), ß and the Greek
// letters of the code page.
constexpr unsigned char kOwnLetters[] = {0x91, 0x92, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5,
                                         0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xED, 0xEE};

std::array<unsigned char, 256> MakeTable() {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    unsigned char folded = ' ';
    if (c >= 'a' && c <= 'z') folded = static_cast<unsigned char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) folded = static_cast<unsigned char>(c);
    table[static_cast<size_t>(c)] = folded;
  }
  for (const Accented& a : kAccented) table[a.byte] = static_cast<unsigned char>(a.base);
  for (unsigned char own : kOwnLetters) table[own] = own;
  table[0x91] = 0x92;  // æ is Æ
  return table;
}

const std::array<unsigned char, 256>& Table() {
  static const std::array<unsigned char, 256> table = MakeTable();
  return table;
}

}  // namespace

unsigned char SearchFoldByte(unsigned char c) { return Table()[c]; }

void SearchFoldBytes(const char* in, size_t n, char* out) {
  const std::array<unsigned char, 256>& table = Table();
  for (size_t i = 0; i < n; ++i) {
    out[i] = static_cast<char>(table[static_cast<unsigned char>(in[i])]);
  }
}

std::string SearchFolded(std::string_view text) {
  std::string folded(text.size(), ' ');
  SearchFoldBytes(text.data(), text.size(), folded.data());
  return folded;
}

}  // namespace platform
