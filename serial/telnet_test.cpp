#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "serial/line.h"

namespace {

// A string literal with its NUL bytes.
template <size_t N>
std::string B(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

// A line whose received bytes the test hands over one "read" at a time and
// whose sent bytes it inspects.
struct ScriptedState {
  std::deque<char> input;
  std::string sent;
  bool carrier = true;
  int closes = 0;
  bool keptConnection = false;
};

class ScriptedLine : public serial::Line {
 public:
  explicit ScriptedLine(std::shared_ptr<ScriptedState> state) : state_(std::move(state)) {}
  int WaitFd() const override { return 42; }
  bool Send(const std::string& bytes) override {
    state_->sent += bytes;
    return state_->carrier;
  }
  bool CharWaiting() override { return !state_->input.empty(); }
  int ReadChar() override {
    if (state_->input.empty()) return -1;
    int ch = static_cast<unsigned char>(state_->input.front());
    state_->input.pop_front();
    return ch;
  }
  void PurgeInput() override { state_->input.clear(); }
  bool Carrier() override { return state_->carrier; }
  void Close(bool keepConnection) override {
    ++state_->closes;
    state_->keptConnection = keepConnection;
  }

 private:
  std::shared_ptr<ScriptedState> state_;
};

const std::string kOffers = "\xff\xfb\x01\xff\xfb\x03";  // WILL ECHO, WILL SGA

// A telnet line over a scripted line.
struct Wire {
  Wire()
      : state(std::make_shared<ScriptedState>()),
        line(serial::WrapTelnet(std::make_unique<ScriptedLine>(state))) {}

  void Arrive(const std::string& bytes) {
    state->input.insert(state->input.end(), bytes.begin(), bytes.end());
  }
  // Everything the door can read now.
  std::string ReadAll() {
    std::string text;
    while (line->CharWaiting()) text += static_cast<char>(line->ReadChar());
    return text;
  }
  // What the wrapper answered since the offers.
  std::string Answers() const { return state->sent.substr(kOffers.size()); }

  std::shared_ptr<ScriptedState> state;
  std::unique_ptr<serial::Line> line;
};

struct TelnetTest : ::testing::Test, Wire {};

TEST_F(TelnetTest, OffersEchoAndSuppressGoAheadAtOnce) {
  EXPECT_EQ(state->sent, kOffers);
  EXPECT_EQ(line->WaitFd(), 42);
}

// What the caller sends, what the door reads and what the wrapper answers.
struct InputCase {
  const char* name;
  std::string received;
  std::string data;
  std::string answers;
};

const InputCase kInputCases[] = {
    {"PlainText", "Hello 40", "Hello 40", ""},
    {"EscapedFF", std::string("a\xff\xff" "b"), "a\xff" "b", ""},
    {"AcceptedOffers", "\xff\xfd\x01\xff\xfd\x03x", "x", ""},
    {"CallerSuppressesGoAhead", "\xff\xfb\x03", "", "\xff\xfd\x03"},
    {"RepeatedWillAnsweredOnce", "\xff\xfb\x03\xff\xfb\x03", "", "\xff\xfd\x03"},
    {"CallerMayNotEcho", "\xff\xfb\x01", "", "\xff\xfe\x01"},
    {"UnknownWillRefused", "\xff\xfb\x1f", "", "\xff\xfe\x1f"},  // NAWS
    {"UnknownDoRefused", "\xff\xfd\x18", "", "\xff\xfc\x18"},    // TTYPE
    {"BinaryRefused", B("\xff\xfd\x00\xff\xfb\x00"), "", B("\xff\xfc\x00\xff\xfe\x00")},
    {"RefusedOfferNeedsNoAnswer", "\xff\xfe\x01", "", ""},
    {"EchoSwitchedOffIsConfirmed", "\xff\xfd\x01\xff\xfe\x01", "", "\xff\xfc\x01"},
    {"EchoAskedAgainAfterRefusal", "\xff\xfe\x01\xff\xfd\x01", "", "\xff\xfb\x01"},
    {"WontOfDisabledIgnored", "\xff\xfc\x03\xff\xfc\x18", "", ""},
    {"WontAfterWillConfirmed", "\xff\xfb\x03\xff\xfc\x03", "", "\xff\xfd\x03\xff\xfe\x03"},
    {"SubnegotiationStripped", B("a\xff\xfa\x18\x00VT100\xff\xf0" "b"), "ab", ""},
    {"SubnegotiationWithEscapedFF", "\xff\xfa\x18\xff\xff\x01\xff\xf0z", "z", ""},
    {"SubnegotiationEndedByCommand", B("\xff\xfa\x1f\x00\x50\xff\xfb\x03q"), "q", "\xff\xfd\x03"},
    {"OtherCommandsDropped", "a\xff\xf1" "b\xff\xf9" "c\xff\xf6" "d", "abcd", ""},  // NOP GA AYT
    {"CrNulIsCr", B("1\r\0" "2"), "1\r2", ""},
    {"CrLfIsCr", "1\r\n2", "1\r2", ""},
    {"CrCrLf", "\r\r\n", "\r\r", ""},
    {"CrThenLetter", "\rx", "\rx", ""},
    {"LfAlonePasses", "a\nb", "a\nb", ""},
    {"CommandBetweenCrAndLf", "\r\xff\xf1\n", "\r", ""},
};

class TelnetInputTest : public TelnetTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(TelnetInputTest, AllAtOnce) {
  const InputCase& c = GetParam();
  Arrive(c.received);
  EXPECT_EQ(ReadAll(), c.data);
  EXPECT_EQ(Answers(), c.answers);
}

// Every way of cutting the stream into two reads, and one byte per read, gives
// the same data and answers as one read: no state is lost between reads.
TEST_P(TelnetInputTest, SplitAcrossReads) {
  const InputCase& c = GetParam();
  for (size_t cut = 1; cut < c.received.size(); ++cut) {
    Wire fresh;
    fresh.Arrive(c.received.substr(0, cut));
    std::string data = fresh.ReadAll();
    fresh.Arrive(c.received.substr(cut));
    data += fresh.ReadAll();
    EXPECT_EQ(data, c.data) << "cut at " << cut;
    EXPECT_EQ(fresh.Answers(), c.answers) << "cut at " << cut;
  }
  Wire bytewise;
  std::string data;
  for (char byte : c.received) {
    bytewise.Arrive(std::string(1, byte));
    data += bytewise.ReadAll();
  }
  EXPECT_EQ(data, c.data);
  EXPECT_EQ(bytewise.Answers(), c.answers);
}

INSTANTIATE_TEST_SUITE_P(Telnet, TelnetInputTest, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TelnetTest, RandomStreamsGiveTheSameResultHoweverTheyAreCut) {
  // Streams made of the pieces above in random order, cut at random points.
  std::mt19937 random(1954);
  for (int round = 0; round < 200; ++round) {
    std::string stream;
    std::string expected;
    for (int i = 0; i < 8; ++i) {
      const InputCase& piece = kInputCases[random() % std::size(kInputCases)];
      stream += piece.received;
    }
    Wire whole;
    whole.Arrive(stream);
    expected = whole.ReadAll();
    Wire cut;
    std::string data;
    size_t at = 0;
    while (at < stream.size()) {
      size_t length = 1 + random() % 5;
      cut.Arrive(stream.substr(at, length));
      at += length;
      data += cut.ReadAll();
    }
    ASSERT_EQ(data, expected) << "round " << round;
    ASSERT_EQ(cut.Answers(), whole.Answers()) << "round " << round;
  }
}

TEST_F(TelnetTest, EnterReachesTheDoorBeforeTheNextByteArrives) {
  Arrive("40\r");
  EXPECT_EQ(ReadAll(), "40\r");
  Arrive(B("\0" "5"));
  EXPECT_EQ(ReadAll(), "5");
}

TEST_F(TelnetTest, OnlyNegotiationMeansNothingWaiting) {
  Arrive("\xff\xfd\x01\xff\xfb\x03");
  EXPECT_FALSE(line->CharWaiting());
  EXPECT_EQ(line->ReadChar(), -1);
  EXPECT_EQ(Answers(), "\xff\xfd\x03");
}

TEST_F(TelnetTest, ReadCharWithoutCharWaitingDecodes) {
  Arrive("\xff\xff\r\n");
  EXPECT_EQ(line->ReadChar(), 0xff);
  EXPECT_EQ(line->ReadChar(), '\r');
  EXPECT_EQ(line->ReadChar(), -1);
}

TEST_F(TelnetTest, SendDoublesFF) {
  line->Send("\x1b[0m\xff" "a\xff\xff");
  EXPECT_EQ(Answers(), "\x1b[0m\xff\xff" "a\xff\xff\xff\xff");
}

TEST_F(TelnetTest, SendReportsTheInnerLine) {
  EXPECT_TRUE(line->Send("x"));
  state->carrier = false;
  EXPECT_FALSE(line->Send("x"));
  EXPECT_FALSE(line->Carrier());
}

TEST_F(TelnetTest, PurgeDropsDataButKeepsTheProtocolInStep) {
  // The purge comes between an IAC and its verb: what follows must still be
  // read as the rest of that command, not as data.
  Arrive("junk\xff");
  line->PurgeInput();
  EXPECT_FALSE(line->CharWaiting());
  Arrive("\xfb\x03ok");
  EXPECT_EQ(ReadAll(), "ok");
  EXPECT_EQ(Answers(), "\xff\xfd\x03");
}

TEST_F(TelnetTest, PurgeStillAnswersNegotiations) {
  Arrive("ab\xff\xfb\x1f" "cd");
  line->PurgeInput();
  EXPECT_EQ(ReadAll(), "");
  EXPECT_EQ(Answers(), "\xff\xfe\x1f");
}

TEST_F(TelnetTest, CloseReachesTheInnerLine) {
  line->Close(true);
  EXPECT_EQ(state->closes, 1);
  EXPECT_TRUE(state->keptConnection);
}

}  // namespace
