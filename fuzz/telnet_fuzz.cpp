// The telnet filter on any caller bytes. The door reads the same data and
// sends the same answers however the bytes are split across reads; a waiting
// character is always there to be read; the door agrees only to the options
// it supports (it echoes and suppresses go-ahead; the caller may suppress
// go-ahead); it answers at most once per command, so a caller cannot make it
// send more than it receives; and 0xFF in door output goes out doubled.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_target.h"
#include "platform/memory_system.h"
#include "serial/linux_line.h"

namespace {

constexpr uint8_t kWill = 251, kDo = 253, kDont = 254, kIac = 255;
constexpr uint8_t kEcho = 1, kSuppressGoAhead = 3;
// The door's two offers when the line opens.
const std::string kOffers = {static_cast<char>(kIac), static_cast<char>(kWill), kEcho,
                             static_cast<char>(kIac), static_cast<char>(kWill), kSuppressGoAhead};

struct Result {
  std::string data;     // what the door read
  std::string answers;  // what the filter sent on its own
};

// Reads everything waiting, checking CharWaiting against ReadChar.
void Drain(platform::Line& line, std::string& data) {
  for (;;) {
    const bool waiting = line.CharWaiting();
    const int ch = line.ReadChar();
    if (waiting != (ch >= 0)) fuzz::Fail("CharWaiting disagrees with ReadChar");
    if (ch < 0) return;
    data += static_cast<char>(ch);
  }
}

// Feeds the bytes in these pieces.
Result Decode(const std::vector<std::string_view>& pieces) {
  auto state = std::make_shared<platform::MemoryLineState>();
  std::unique_ptr<platform::Line> line =
      serial::WrapTelnet(std::make_unique<platform::MemoryLine>(state));
  Result result;
  for (std::string_view piece : pieces) {
    for (char c : piece) state->input.push_back(static_cast<uint8_t>(c));
    Drain(*line, result.data);
  }
  result.answers = state->output;
  return result;
}

void ExpectSoundAnswers(const std::string& answers, std::string_view input) {
  if (answers.rfind(kOffers, 0) != 0) fuzz::Fail("the line did not open with the door's offers");
  if ((answers.size() - kOffers.size()) % 3 != 0) fuzz::Fail("an answer is not IAC verb option");
  size_t commands = 0;
  for (char c : input) commands += static_cast<uint8_t>(c) == kIac;
  if ((answers.size() - kOffers.size()) / 3 > commands) {
    fuzz::Fail("more answers than the caller sent commands");
  }
  for (size_t at = kOffers.size(); at < answers.size(); at += 3) {
    const uint8_t iac = answers[at], verb = answers[at + 1], option = answers[at + 2];
    if (iac != kIac || verb < kWill || verb > kDont) fuzz::Fail("an answer is not a negotiation");
    if (verb == kWill && option != kEcho && option != kSuppressGoAhead) {
      fuzz::Fail("the door agreed to an option it does not support");
    }
    if (verb == kDo && option != kSuppressGoAhead) {
      fuzz::Fail("the door let the caller enable an option it does not support");
    }
  }
}

int FuzzTelnet(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const fuzz::Pieces pieces(input, 8);
  const std::string output = input.Bytes();  // something the door sends
  const std::string bytes = input.Rest();    // what the caller sends

  const Result whole = Decode(fuzz::Pieces::Whole(bytes));
  const Result split = Decode(pieces.Cut(bytes));
  if (whole.data != split.data) fuzz::Fail("split reads decoded other data");
  if (whole.answers != split.answers) fuzz::Fail("split reads gave other answers");
  ExpectSoundAnswers(whole.answers, bytes);

  auto state = std::make_shared<platform::MemoryLineState>();
  std::unique_ptr<platform::Line> line =
      serial::WrapTelnet(std::make_unique<platform::MemoryLine>(state));
  line->Send(output);
  std::string expected = kOffers;
  for (char c : output) {
    expected += c;
    if (static_cast<uint8_t>(c) == kIac) expected += c;
  }
  if (state->output != expected) fuzz::Fail("door output not sent with 0xFF doubled");
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("telnet", FuzzTelnet)
