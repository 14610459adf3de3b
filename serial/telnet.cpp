// The telnet protocol over any caller's line. The door offers to echo and to
// suppress go-ahead (character-at-a-time, the door echoing every key), takes
// every command and negotiation out of the caller's bytes, refuses options it
// does not support, folds the NVT line ends CR NUL and CR LF to the CR the
// door expects from the Enter key, and doubles 0xFF on the way out.
//
// Negotiation follows the rules of RFC 1143 in a reduced form: an option is
// answered only when the answer changes its state, so two sides that agree
// never loop.
#include <cstdint>
#include <memory>
#include <string>

#include "serial/linux_line.h"
#include "serial/wrapped_line.h"

namespace serial {
namespace {

// Command codes (RFC 854).
constexpr uint8_t kSe = 240;  // end of subnegotiation
constexpr uint8_t kSb = 250;  // begin subnegotiation
constexpr uint8_t kWill = 251;
constexpr uint8_t kWont = 252;
constexpr uint8_t kDo = 253;
constexpr uint8_t kDont = 254;
constexpr uint8_t kIac = 255;

// Options (RFC 857, RFC 858).
constexpr uint8_t kEcho = 1;
constexpr uint8_t kSuppressGoAhead = 3;

// What the door agrees to. Only the door echoes: a caller's terminal that
// echoed too would show every key twice.
struct OptionPolicy {
  uint8_t option;
  bool weWill;  // the door may enable it on its side (DO answered with WILL)
  bool heMay;   // the caller may enable it on his side (WILL answered with DO)
};
constexpr OptionPolicy kPolicies[] = {
    {kEcho, true, false},
    {kSuppressGoAhead, true, true},
};
// The door's offers at the start of the connection.
constexpr uint8_t kOffers[] = {kEcho, kSuppressGoAhead};

const OptionPolicy* PolicyOf(uint8_t option) {
  for (const OptionPolicy& policy : kPolicies) {
    if (policy.option == option) return &policy;
  }
  return nullptr;
}
bool WeWill(uint8_t option) {
  const OptionPolicy* policy = PolicyOf(option);
  return policy != nullptr && policy->weWill;
}
bool HeMay(uint8_t option) {
  const OptionPolicy* policy = PolicyOf(option);
  return policy != nullptr && policy->heMay;
}

// Decoded bytes kept before the door reads them; the inner line holds the
// rest, so a flood costs bounded memory.
constexpr size_t kDecodedLimit = 4096;
// PurgeInput drains at most this much (a caller flooding the line must not
// keep the door purging for ever).
constexpr size_t kPurgeLimit = 1 << 20;
// The longest subnegotiation taken, in bytes from the one after IAC SB to the
// IAC of its IAC SE (an escaped 0xFF counts once). A terminal type or window size is a few bytes;
// one that runs past this was never going to end, and what follows is the caller's keys again.
constexpr size_t kSubnegotiationLimit = 1024;

class TelnetLine : public WrappedLine {
 public:
  TelnetLine(std::unique_ptr<Line> inner, bool offer) : WrappedLine(std::move(inner)) {
    if (!offer) return;
    std::string offers;
    for (uint8_t option : kOffers) {
      offers += Sequence(kWill, option);
      us_[option] = Side::kWantYes;
    }
    inner_->Send(offers);
  }

  bool Send(const std::string& bytes) override {
    std::string escaped;
    escaped.reserve(bytes.size());
    for (char c : bytes) {
      escaped += c;
      if (static_cast<uint8_t>(c) == kIac) escaped += c;
    }
    return inner_->Send(escaped);
  }

  bool CharWaiting() override {
    Pump();
    return head_ < decoded_.size();
  }

  int ReadChar() override {
    if (head_ >= decoded_.size()) Pump();
    if (head_ >= decoded_.size()) return -1;
    int ch = static_cast<uint8_t>(decoded_[head_++]);
    if (head_ == decoded_.size()) {
      decoded_.clear();
      head_ = 0;
    }
    return ch;
  }

  // Negotiations still run through the parser, so its state stays in step
  // with the caller's stream; only the data is thrown away.
  void PurgeInput() override {
    size_t drained = 0;
    while (drained < kPurgeLimit && inner_->CharWaiting()) {
      int byte = inner_->ReadChar();
      if (byte < 0) break;
      Feed(static_cast<uint8_t>(byte));
      ++drained;
    }
    decoded_.clear();
    head_ = 0;
  }

 private:
  enum class State { kData, kCommand, kOption, kSub, kSubIac };
  // One side's state of an option: kWantYes is an offer not yet answered.
  enum class Side : uint8_t { kNo, kYes, kWantYes };

  static std::string Sequence(uint8_t verb, uint8_t option) {
    return std::string{static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
  }

  void Pump() {
    if (head_ > 0) {  // keep only what the door has not read
      decoded_.erase(0, head_);
      head_ = 0;
    }
    while (decoded_.size() - head_ < kDecodedLimit && inner_->CharWaiting()) {
      int byte = inner_->ReadChar();
      if (byte < 0) break;
      Feed(static_cast<uint8_t>(byte));
    }
  }

  void Feed(uint8_t byte) {
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          state_ = State::kCommand;
        } else {
          Data(byte);
        }
        return;
      case State::kCommand:
        Command(byte);
        return;
      case State::kOption:
        state_ = State::kData;
        Negotiate(verb_, byte);
        return;
      case State::kSub:
        if (++subLength_ > kSubnegotiationLimit) {
          state_ = State::kData;
          Feed(byte);
        } else if (byte == kIac) {
          state_ = State::kSubIac;
        }
        return;
      case State::kSubIac:
        // IAC IAC is a data byte of the subnegotiation, IAC SE its end; any
        // other command ends a subnegotiation whose SE was lost.
        if (byte == kIac) {
          state_ = State::kSub;
        } else if (byte == kSe) {
          state_ = State::kData;
        } else {
          Command(byte);
        }
        return;
    }
  }

  // The byte after an IAC.
  void Command(uint8_t byte) {
    if (byte == kIac) {  // an escaped 0xFF data byte
      state_ = State::kData;
      Data(byte);
    } else if (byte >= kWill) {
      verb_ = byte;
      state_ = State::kOption;
    } else if (byte == kSb) {
      state_ = State::kSub;
      subLength_ = 0;
    } else {  // NOP, GA, AYT, BRK and the rest: nothing for the door
      state_ = State::kData;
    }
  }

  void Data(uint8_t byte) {
    // The Enter key arrives as CR NUL or CR LF; the CR goes to the door at
    // once and the byte after it, in this read or the next, is dropped.
    if (afterCr_ && (byte == 0 || byte == '\n')) {
      afterCr_ = false;
      return;
    }
    afterCr_ = byte == '\r';
    decoded_ += static_cast<char>(byte);
  }

  void Negotiate(uint8_t verb, uint8_t option) {
    Side& us = us_[option];
    Side& him = him_[option];
    switch (verb) {
      case kWill:
        if (him == Side::kYes) return;
        if (HeMay(option)) {
          him = Side::kYes;
          Answer(kDo, option);
        } else {
          Answer(kDont, option);
        }
        return;
      case kWont:
        if (him != Side::kYes) return;
        him = Side::kNo;
        Answer(kDont, option);
        return;
      case kDo:
        if (us == Side::kYes) return;
        if (us == Side::kWantYes) {  // the caller accepts the door's offer
          us = Side::kYes;
        } else if (WeWill(option)) {
          us = Side::kYes;
          Answer(kWill, option);
        } else {
          Answer(kWont, option);
        }
        return;
      case kDont:
        if (us == Side::kNo) return;
        // A refused offer needs no answer; an option switched off does.
        if (us == Side::kYes) Answer(kWont, option);
        us = Side::kNo;
        return;
    }
  }

  void Answer(uint8_t verb, uint8_t option) { inner_->Send(Sequence(verb, option)); }

  State state_ = State::kData;
  uint8_t verb_ = 0;
  size_t subLength_ = 0;
  bool afterCr_ = false;
  std::string decoded_;
  size_t head_ = 0;
  Side us_[256] = {};
  Side him_[256] = {};
};

}  // namespace

std::unique_ptr<Line> WrapTelnet(std::unique_ptr<Line> inner, bool offer) {
  return std::make_unique<TelnetLine>(std::move(inner), offer);
}

}  // namespace serial
