#include "tools/cp437_encode.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace books {
namespace {

std::string Utf8(char32_t c) {
  std::string out;
  platform::AppendUtf8(out, c);
  return out;
}

struct Case {
  const char* utf8;
  const char* cp437;
};

TEST(EncodeCp437, CharactersCodePage437Has) {
  const Case cases[] = {
      {"é", "\x82"},
      {"ñ", "\xA4"},
      {"Ñ", "\xA5"},
      {"á", "\xA0"},
      {"í", "\xA1"},
      {"ó", "\xA2"},
      {"ú", "\xA3"},
      {"ü", "\x81"},
      {"¿", "\xA8"},
      {"¡", "\xAD"},
      {"É", "\x90"},
      {"æ", "\x91"},
      {"Æ", "\x92"},
      {"ß", "\xE1"},
      {"«»", "\xAE\xAF"},
      {"¿Conque?",
       "\xA8"
       "Conque?"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeCp437(c.utf8), c.cp437) << c.utf8;
}

TEST(EncodeCp437, CharactersWithoutOneBecomeTheirPlainLetters) {
  const Case cases[] = {
      {"Á", "A"},
      {"Í", "I"},
      {"Ó", "O"},
      {"Ú", "U"},
      {"Î", "I"},
      {"Ê", "E"},
      {"õ", "o"},
      {"ã", "a"},
      {"š", "s"},
      {"Ł", "L"},
      {"œ", "oe"},
      {"Þ", "Th"},
      {"ı", "i"},
      {"ḥ", "h"},
      {"ẓ", "z"},
      {"ễ", "e"},
      {"λόγος", "logos"},
      {"ψ", "ps"},
      {"ב", "b"},
      {"ש", "sh"},
      {"’", "'"},
      {"‘", "'"},
      {"“”", "\"\""},
      {"—", "--"},  // the em dash as two hyphens, the code page 437 convention
      {"–", "-"},
      {"…", "..."},
      {"\u00A0", " "},
      {"\u2009", " "},
      // Marks that only decorate vanish without a trace.
      {"e\u0301", "e"},
      {"a\u00ADb", "ab"},
      {"\uFEFFx", "x"},
      {"ב\u05BC", "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeCp437(c.utf8), c.cp437) << c.utf8;
}

TEST(EncodeCp437, EveryByteOfTheTableComesBack) {
  for (int byte = 0x20; byte < 0xFF; ++byte) {
    if (byte == 0x7F) continue;
    EXPECT_EQ(EncodeCp437(Utf8(platform::kCp437ToUnicode[byte])),
              std::string(1, static_cast<char>(byte)))
        << std::hex << byte;
  }
}

// A book line holds printable bytes only: no control code a terminal acts on
// (the PC picture characters at 0x00-0x1F and 0x7F included), no 0xFF, and
// no "?" standing in for a character.
TEST(EncodeCp437, NeverAControlByteNorAQuestionMark) {
  for (char32_t c = 0; c < 0x3100; ++c) {
    if (c == '?') continue;
    std::string out = EncodeCp437(Utf8(c));
    for (unsigned char byte : out) {
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F && byte != 0xFF && byte != '?')
          << "U+" << std::hex << static_cast<unsigned>(c) << " gives " << int(byte);
    }
  }
}

TEST(EncodeCp437, CharactersNoTableHoldsAreLeftOutAndReported) {
  std::u32string unknown;
  EXPECT_EQ(EncodeCp437("a\u4E2Db\u00B6c\x01", &unknown), "abc");
  EXPECT_EQ(unknown, (std::u32string{0x4E2D, 0x00B6, 0x01}));
  bool known = true;
  EXPECT_EQ(Cp437Spelling(0x1F600, &known), "");
  EXPECT_FALSE(known);
  EXPECT_EQ(Cp437Spelling(0x0301, &known), "");
  EXPECT_TRUE(known);  // a combining accent is meant to vanish
}

TEST(EncodeCp437, BytesThatAreNoUtf8ReadAsLatin1) {
  const Case cases[] = {
      {"caf\xE9", "caf\x82"},     // Latin-1 é
      {"\xC3", "A"},              // a lead byte cut off: Ã
      {"\xC3(", "A("},            // a lead byte without its continuation
      {"\xC0\xAF", "A-"},         // an overlong "/": À and ¯, byte by byte
      {"\xED\xA0\x80", "\xA1 "},  // a surrogate: í, a no-break space, a C1 control
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeCp437(c.utf8), c.cp437);
}

}  // namespace
}  // namespace books
