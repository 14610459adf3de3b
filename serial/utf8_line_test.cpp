#include "serial/utf8_line.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/cp437.h"
#include "serial/linux_line.h"

namespace {

// A line whose received bytes the test hands over and whose sent bytes it
// reads.
struct Wire {
  std::deque<char> input;
  std::string sent;
  int purges = 0;
};

class ScriptedLine : public platform::Line {
 public:
  explicit ScriptedLine(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) {}
  int WaitFd() const override { return 7; }
  bool Send(const std::string& bytes) override {
    wire_->sent += bytes;
    return true;
  }
  bool CharWaiting() override { return !wire_->input.empty(); }
  int ReadChar() override {
    if (wire_->input.empty()) return -1;
    const int byte = static_cast<unsigned char>(wire_->input.front());
    wire_->input.pop_front();
    return byte;
  }
  void PurgeInput() override {
    wire_->input.clear();
    ++wire_->purges;
  }
  bool Carrier() override { return true; }
  std::string LostReason() const override { return "output held too long"; }
  std::string Description() const override { return "fd:5"; }
  void Close(bool) override {}

 private:
  std::shared_ptr<Wire> wire_;
};

struct Utf8LineTest : ::testing::Test {
  Utf8LineTest() : wire(std::make_shared<Wire>()) {
    line = serial::WrapUtf8(std::make_unique<ScriptedLine>(wire));
  }
  void Arrive(const std::string& bytes) {
    wire->input.insert(wire->input.end(), bytes.begin(), bytes.end());
  }
  std::string ReadAll() {
    std::string text;
    while (line->CharWaiting()) text += static_cast<char>(line->ReadChar());
    return text;
  }
  std::shared_ptr<Wire> wire;
  std::unique_ptr<platform::Line> line;
};

// The layers a line may have, in the order the door stacks them, pass on
// what only the line beneath knows: the reason it was lost goes to the log.
TEST_F(Utf8LineTest, TelnetAndUtf8PassOnTheLinesReasonAndName) {
  std::unique_ptr<platform::Line> stacked =
      serial::WrapUtf8(serial::WrapTelnet(std::make_unique<ScriptedLine>(wire), false));
  EXPECT_EQ(stacked->LostReason(), "output held too long");
  EXPECT_EQ(stacked->Description(), "fd:5");
  EXPECT_EQ(stacked->WaitFd(), 7);
}

TEST(Cp437ToUtf8, TheDoorsTextsAsTheirCharacters) {
  const struct {
    const char* name;
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"ASCII and escape sequences pass", "\x1b[1;37;40mGenesis\r\n", "\x1b[1;37;40mGenesis\r\n"},
      {"the viewer prompt's arrows", "(\x18,\x19,PgUp", "(\xe2\x86\x91,\xe2\x86\x93,PgUp"},
      {"KJV's ligature",
       "Jud\x91"
       "a, C\x91sar",
       "Jud\xc3\xa6"
       "a, C\xc3\xa6sar"},
      {"Spanish letters", "Esp\xa1ritu \xa4 \xa5 \xa0 \x82 \x90",
       "Esp\xc3\xadritu \xc3\xb1 \xc3\x91 \xc3\xa1 \xc3\xa9 \xc3\x89"},
      {"box and block characters", "\xc9\xcd\xbb\xb0\xdb",
       "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\xe2\x96\x91\xe2\x96\x88"},
      {"controls the door sends stay controls", std::string("\a\b\t\n\f\r\x1b\0", 8),
       std::string("\a\b\t\n\f\r\x1b\0", 8)},
      {"other control bytes are the PC's glyphs", "\x01\x0e\x7f",
       "\xe2\x98\xba\xe2\x99\xab\xe2\x8c\x82"},
      {"the last byte", "\xff", "\xc2\xa0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(serial::Cp437ToUtf8(c.cp437), c.utf8);
  }
}

TEST(Cp437Byte, EveryByteAbove127ComesBackFromItsCharacter) {
  for (int byte = 128; byte < 256; ++byte) {
    EXPECT_EQ(serial::Cp437Byte(platform::kCp437ToUnicode[byte]), byte) << byte;
  }
  EXPECT_EQ(serial::Cp437Byte(U'\u00c1'), -1);  // Á has no byte
  EXPECT_EQ(serial::Cp437Byte(U'\u20ac'), -1);  // nor has €
}

TEST_F(Utf8LineTest, SendsUtf8AndReadsCp437) {
  line->Send(
      "Jud\x91"
      "a \x18");
  EXPECT_EQ(wire->sent,
            "Jud\xc3\xa6"
            "a \xe2\x86\x91");
  const struct {
    const char* name;
    std::string typed;
    std::string read;
  } cases[] = {
      {"ASCII", "41\r", "41\r"},
      {"escape sequences", "\x1b[A\x1bOB", "\x1b[A\x1bOB"},
      {"accented letters", "Esp\xc3\xadritu \xc3\xb1\xc3\x91", "Esp\xa1ritu \xa4\xa5"},
      {"three bytes: a box character", "\xe2\x95\x90", "\xcd"},
      {"no code-page-437 byte: nothing", "a\xc3\x81\xe2\x82\xac\xf0\x9f\x98\x80z", "az"},
      {"overlong forms: nothing", "a\xc0\xa1\xe0\x80\xa1z", "az"},
      {"a lone continuation byte: nothing", "a\xa9z", "az"},
      {"a sequence cut off by ASCII", "\xc3z", "z"},
      {"a Latin-1 byte: nothing", "caf\xe9!", "caf!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Arrive(c.typed);
    EXPECT_EQ(ReadAll(), c.read);
  }
}

TEST_F(Utf8LineTest, ACharacterSplitAcrossReadsArrivesWhole) {
  Arrive("\xc3");
  EXPECT_FALSE(line->CharWaiting());
  EXPECT_EQ(line->ReadChar(), -1);
  Arrive("\xad");
  EXPECT_TRUE(line->CharWaiting());
  EXPECT_EQ(line->ReadChar(), 0xA1);
  Arrive("\xe2\x96");
  EXPECT_EQ(ReadAll(), "");
  Arrive("\x88");
  EXPECT_EQ(ReadAll(), "\xdb");
}

TEST_F(Utf8LineTest, PurgeForgetsAHalfCharacter) {
  Arrive("x\xc3");
  EXPECT_EQ(line->ReadChar(), 'x');
  EXPECT_FALSE(line->CharWaiting());
  line->PurgeInput();
  EXPECT_EQ(wire->purges, 1);
  Arrive("\xadq");  // the rest of the old character counts for nothing
  EXPECT_EQ(ReadAll(), "q");
  EXPECT_EQ(line->WaitFd(), 7);
}

}  // namespace
