#include "input/caller_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using caller_keys::KeyDecoder;
using caller_keys::kSequenceTicks;
namespace keys = caller_keys;

// Every key of `bytes` fed at once, then taken.
std::vector<std::string> Decode(const std::string& bytes, uint32_t tick = 100) {
  KeyDecoder decoder;
  for (char c : bytes) decoder.Feed(static_cast<uint8_t>(c), tick);
  std::vector<std::string> keys;
  for (std::string key = decoder.Take(tick); !key.empty(); key = decoder.Take(tick)) {
    keys.push_back(key);
  }
  return keys;
}

std::string Show(const std::vector<std::string>& keys) {
  std::string text;
  for (const std::string& key : keys) {
    text += '<';
    for (unsigned char c : key) {
      if (c < 32 || c > 126) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        text += hex;
      } else {
        text += static_cast<char>(c);
      }
    }
    text += '>';
  }
  return text;
}

struct DecodeCase {
  const char* terminal;
  const char* key;
  std::string bytes;
  std::vector<std::string> keys;
};

std::string K(std::string_view key) { return std::string(key); }

TEST(KeyDecoderTest, SequencesOfRealTerminalsAreOneKeyOrNothing) {
  const DecodeCase cases[] = {
      // xterm, normal and application cursor mode.
      {"xterm", "Up", "\x1b[A", {K(keys::kUp)}},
      {"xterm", "Down", "\x1b[B", {K(keys::kDown)}},
      {"xterm", "Right", "\x1b[C", {K(keys::kRight)}},
      {"xterm", "Left", "\x1b[D", {K(keys::kLeft)}},
      {"xterm", "Up (application)", "\x1bOA", {K(keys::kUp)}},
      {"xterm", "Down (application)", "\x1bOB", {K(keys::kDown)}},
      {"xterm", "Home", "\x1b[H", {K(keys::kHome)}},
      {"xterm", "End", "\x1b[F", {K(keys::kEnd)}},
      {"xterm", "Home (application)", "\x1bOH", {K(keys::kHome)}},
      {"xterm", "End (application)", "\x1bOF", {K(keys::kEnd)}},
      {"xterm", "PgUp", "\x1b[5~", {K(keys::kPageUp)}},
      {"xterm", "PgDn", "\x1b[6~", {K(keys::kPageDown)}},
      {"xterm", "Ctrl-Up", "\x1b[1;5A", {K(keys::kUp)}},
      {"xterm", "Shift-PgDn", "\x1b[6;2~", {K(keys::kPageDown)}},
      {"xterm", "F1", "\x1bOP", {}},
      {"xterm", "F2", "\x1bOQ", {}},
      {"xterm", "F4", "\x1bOS", {}},
      {"xterm", "F5", "\x1b[15~", {}},
      {"xterm", "F12", "\x1b[24~", {}},
      {"xterm", "Shift-F1", "\x1b[1;2P", {}},
      {"xterm", "Insert", "\x1b[2~", {}},
      {"xterm", "Delete", "\x1b[3~", {}},
      {"xterm", "keypad 5", "\x1b[E", {}},
      {"xterm", "keypad 9 (application)", "\x1bOy", {"9"}},
      {"xterm", "keypad Enter (application)", "\x1bOM", {"\r"}},
      {"xterm", "focus in", "\x1b[I", {}},
      {"xterm", "mouse report", "\x1b[<0;12;5M", {}},
      {"xterm", "private mode report", "\x1b[?1;2c", {}},
      // PuTTY.
      {"PuTTY", "Home", "\x1b[1~", {K(keys::kHome)}},
      {"PuTTY", "End", "\x1b[4~", {K(keys::kEnd)}},
      {"PuTTY", "F1", "\x1b[11~", {}},
      {"PuTTY", "Delete", "\x1b[3~", {}},
      // rxvt.
      {"rxvt", "Home", "\x1b[7~", {K(keys::kHome)}},
      {"rxvt", "End", "\x1b[8~", {K(keys::kEnd)}},
      {"rxvt", "Shift-Up", "\x1b[a", {}},
      // The Linux console.
      {"linux", "F1", "\x1b[[A", {}},
      {"linux", "F5", "\x1b[[E", {}},
      // SyncTERM, NetRunner and the other ANSI-BBS clients.
      {"SyncTERM", "Home", "\x1b[H", {K(keys::kHome)}},
      {"SyncTERM", "End", "\x1b[K", {K(keys::kEnd)}},
      {"SyncTERM", "PgUp", "\x1b[V", {K(keys::kPageUp)}},
      {"SyncTERM", "PgDn", "\x1b[U", {K(keys::kPageDown)}},
      {"SyncTERM", "Insert", "\x1b[@", {}},
      {"SyncTERM", "Delete", "\x7f", {"\x7f"}},
      // A cursor-position report that comes late.
      {"any", "position report", "\x1b[12;1R", {}},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(std::string(c.terminal) + " " + c.key);
    EXPECT_EQ(Show(Decode(c.bytes)), Show(c.keys));
    // Whatever follows the sequence is a key of its own.
    std::vector<std::string> then = c.keys;
    then.push_back("x");
    EXPECT_EQ(Show(Decode(c.bytes + "x")), Show(then));
  }
}

TEST(KeyDecoderTest, EnterInEveryFormIsOneCr) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
  } cases[] = {
      {"CR", "a\r", {"a", "\r"}},
      {"CR LF", "a\r\nb", {"a", "\r", "b"}},
      {"CR NUL", std::string("a\r\0b", 4), {"a", "\r", "b"}},
      {"bare LF", "a\nb", {"a", "\r", "b"}},
      {"two bare LFs", "\n\n", {"\r", "\r"}},
      {"CR CR", "\r\r", {"\r", "\r"}},
      {"NUL alone is nothing", std::string("a\0b", 3), {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Show(Decode(c.bytes)), Show(c.keys));
  }
}

TEST(KeyDecoderTest, BrokenSequencesGiveUpTheirBytesButNotWhatCutThem) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
  } cases[] = {
      {"Enter inside a CSI", "\x1b[1\r", {"\r"}},
      {"ESC inside a CSI starts anew", "\x1b[1\x1b[B", {K(keys::kDown)}},
      {"ESC ESC: the first is Esc", "\x1b\x1b[A", {"\x1b", K(keys::kUp)}},
      {"ESC and a letter: Esc, then the letter", "\x1bq", {"\x1b", "q"}},
      {"a high byte cuts a CSI", "\x1b[\x82", {"\x82"}},
      {"a long run of parameters is one sequence", "\x1b[" + std::string(100, '1') + "~z", {"z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Show(Decode(c.bytes)), Show(c.keys));
  }
}

TEST(KeyDecoderTest, ASequenceSplitAcrossReadsIsStillOneKey) {
  const std::string sequence = "\x1b[6~";
  for (size_t split = 1; split < sequence.size(); ++split) {
    SCOPED_TRACE(split);
    KeyDecoder decoder;
    uint32_t tick = 50;
    for (size_t i = 0; i < split; ++i) decoder.Feed(static_cast<uint8_t>(sequence[i]), tick);
    // Nothing yet, and a wait of at most the sequence time.
    EXPECT_EQ(decoder.Take(tick + 2), "");
    EXPECT_EQ(decoder.TicksToDecide(tick + 2), static_cast<int>(kSequenceTicks) - 2);
    tick += kSequenceTicks - 1;  // the rest comes just in time
    for (size_t i = split; i < sequence.size(); ++i) {
      decoder.Feed(static_cast<uint8_t>(sequence[i]), tick);
    }
    EXPECT_EQ(decoder.Take(tick), K(keys::kPageDown));
    EXPECT_EQ(decoder.Take(tick + 100), "");
    EXPECT_EQ(decoder.TicksToDecide(tick), -1);
  }
}

TEST(KeyDecoderTest, ALoneEscIsEscOnceNothingFollowsForTheSequenceTime) {
  KeyDecoder decoder;
  decoder.Feed(0x1b, 1000);
  EXPECT_EQ(decoder.TicksToDecide(1000), static_cast<int>(kSequenceTicks));
  EXPECT_EQ(decoder.Take(1000 + kSequenceTicks - 1), "");
  EXPECT_EQ(decoder.TicksToDecide(1000 + kSequenceTicks - 1), 1);
  EXPECT_EQ(decoder.Take(1000 + kSequenceTicks), "\x1b");
  EXPECT_EQ(decoder.TicksToDecide(1000 + kSequenceTicks), -1);
  // The next bytes start afresh: "[A" typed later is two characters.
  decoder.Feed('[', 1100);
  decoder.Feed('A', 1100);
  EXPECT_EQ(decoder.Take(1100), "[");
  EXPECT_EQ(decoder.Take(1100), "A");
}

TEST(KeyDecoderTest, ACutOffSequenceIsDroppedAfterTheSequenceTime) {
  KeyDecoder decoder;
  decoder.Feed(0x1b, 0xfffffffe);  // across the wrap of the tick count
  decoder.Feed('[', 0xfffffffe);
  decoder.Feed('5', 0xffffffff);
  EXPECT_EQ(decoder.Take(0xffffffff + kSequenceTicks - 1), "");
  EXPECT_EQ(decoder.Take(0xffffffff + kSequenceTicks), "");
  EXPECT_EQ(decoder.TicksToDecide(0xffffffff + kSequenceTicks), -1);
  decoder.Feed('~', 20);
  EXPECT_EQ(decoder.Take(20), "~");
}

TEST(KeyDecoderTest, ClearForgetsABegunSequenceAndWaitingKeys) {
  KeyDecoder decoder;
  decoder.Feed('a', 1);
  decoder.Feed(0x1b, 1);
  decoder.Clear();
  EXPECT_EQ(decoder.Take(100), "");
  EXPECT_EQ(decoder.TicksToDecide(1), -1);
  decoder.Feed('A', 2);
  EXPECT_EQ(decoder.Take(2), "A");
}

}  // namespace
