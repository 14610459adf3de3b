#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "serial/linux_line.h"

namespace {

// The protocol's bytes by name, so the cases read like the conversation.
const std::string kIac = "\xff";
const std::string kWill = kIac + "\xfb";
const std::string kWont = kIac + "\xfc";
const std::string kDo = kIac + "\xfd";
const std::string kDont = kIac + "\xfe";
const std::string kSb = kIac + "\xfa";
const std::string kSe = kIac + "\xf0";
const std::string kNop = kIac + "\xf1";
const std::string kGa = kIac + "\xf9";
const std::string kAyt = kIac + "\xf6";
const std::string kBinary(1, '\0');
const std::string kEcho = "\x01";
const std::string kSga = "\x03";
const std::string kTtype = "\x18";
const std::string kNaws = "\x1f";
const std::string kNul(1, '\0');

// A line whose received bytes the test hands over one "read" at a time and
// whose sent bytes it inspects.
struct ScriptedState {
  std::deque<char> input;
  std::string sent;
  bool carrier = true;
  int closes = 0;
  bool keptConnection = false;
};

class ScriptedLine : public platform::Line {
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

const std::string kOffers = kWill + kEcho + kWill + kSga;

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
  std::unique_ptr<platform::Line> line;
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
void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name; }

const InputCase kInputCases[] = {
    {"PlainText", "Hello 40", "Hello 40", ""},
    {"EscapedFF", "a" + kIac + kIac + "b", "a" + kIac + "b", ""},
    {"AcceptedOffers", kDo + kEcho + kDo + kSga + "x", "x", ""},
    {"CallerSuppressesGoAhead", kWill + kSga, "", kDo + kSga},
    {"RepeatedWillAnsweredOnce", kWill + kSga + kWill + kSga, "", kDo + kSga},
    {"CallerMayNotEcho", kWill + kEcho, "", kDont + kEcho},
    {"UnknownWillRefused", kWill + kNaws, "", kDont + kNaws},
    {"UnknownDoRefused", kDo + kTtype, "", kWont + kTtype},
    {"BinaryRefused", kDo + kBinary + kWill + kBinary, "", kWont + kBinary + kDont + kBinary},
    {"RefusedOfferNeedsNoAnswer", kDont + kEcho, "", ""},
    {"EchoSwitchedOffIsConfirmed", kDo + kEcho + kDont + kEcho, "", kWont + kEcho},
    {"EchoAskedAgainAfterRefusal", kDont + kEcho + kDo + kEcho, "", kWill + kEcho},
    {"WontOfDisabledIgnored", kWont + kSga + kWont + kTtype, "", ""},
    {"WontAfterWillConfirmed", kWill + kSga + kWont + kSga, "", kDo + kSga + kDont + kSga},
    {"SubnegotiationStripped", "a" + kSb + kTtype + kNul + "VT100" + kSe + "b", "ab", ""},
    {"SubnegotiationWithEscapedFF", kSb + kTtype + kIac + kIac + kEcho + kSe + "z", "z", ""},
    {"SubnegotiationEndedByCommand", kSb + kNaws + kNul + "P" + kWill + kSga + "q", "q",
     kDo + kSga},
    // A subnegotiation is at most 1024 bytes up to its IAC SE; past that it is
    // dropped and the bytes after it are the caller's keys again.
    {"LongestSubnegotiationStripped", kSb + kTtype + std::string(1022, 'x') + kSe + "z", "z", ""},
    {"UnendedSubnegotiationDropped", kSb + std::string(1024, 'x') + "keys", "keys", ""},
    {"UnendedSubnegotiationEndsInACommand", kSb + std::string(1023, 'x') + kWill + kSga + "q", "q",
     kDo + kSga},
    {"OtherCommandsDropped", "a" + kNop + "b" + kGa + "c" + kAyt + "d", "abcd", ""},
    {"CrNulIsCr", "1\r" + kNul + "2", "1\r2", ""},
    {"CrLfIsCr", "1\r\n2", "1\r2", ""},
    {"CrCrLf", "\r\r\n", "\r\r", ""},
    {"CrThenLetter", "\rx", "\rx", ""},
    {"LfAlonePasses", "a\nb", "a\nb", ""},
    {"CommandBetweenCrAndLf", "\r" + kNop + "\n", "\r", ""},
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
                         [](const auto& p) { return std::string(p.param.name); });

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
  Arrive(kNul + "5");
  EXPECT_EQ(ReadAll(), "5");
}

TEST_F(TelnetTest, OnlyNegotiationMeansNothingWaiting) {
  Arrive(kDo + kEcho + kWill + kSga);
  EXPECT_FALSE(line->CharWaiting());
  EXPECT_EQ(line->ReadChar(), -1);
  EXPECT_EQ(Answers(), kDo + kSga);
}

TEST_F(TelnetTest, ReadCharWithoutCharWaitingDecodes) {
  Arrive(kIac + kIac + "\r\n");
  EXPECT_EQ(line->ReadChar(), 0xff);
  EXPECT_EQ(line->ReadChar(), '\r');
  EXPECT_EQ(line->ReadChar(), -1);
}

TEST_F(TelnetTest, SendDoublesFF) {
  line->Send("\x1b[0m" + kIac + "a" + kIac + kIac);
  EXPECT_EQ(Answers(), "\x1b[0m" + kIac + kIac + "a" + kIac + kIac + kIac + kIac);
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
  Arrive("junk" + kIac);
  line->PurgeInput();
  EXPECT_FALSE(line->CharWaiting());
  Arrive("\xfb" + kSga + "ok");  // WILL SGA without its IAC
  EXPECT_EQ(ReadAll(), "ok");
  EXPECT_EQ(Answers(), kDo + kSga);
}

TEST_F(TelnetTest, PurgeStillAnswersNegotiations) {
  Arrive("ab" + kWill + kNaws + "cd");
  line->PurgeInput();
  EXPECT_EQ(ReadAll(), "");
  EXPECT_EQ(Answers(), kDont + kNaws);
}

TEST_F(TelnetTest, CloseReachesTheInnerLine) {
  line->Close(true);
  EXPECT_EQ(state->closes, 1);
  EXPECT_TRUE(state->keptConnection);
}

}  // namespace
