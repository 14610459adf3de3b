// The decoder of the caller's keys. The forms it knows:
//   CSI  ESC [ parameters final   xterm, PuTTY, rxvt, the Linux console;
//        and the ANSI-BBS finals of SyncTERM and NetRunner (H, K, V, U)
//   SS3  ESC O final              xterm and PuTTY in application mode,
//                                 F1 to F4, the keypad in application mode
//   ESC [ [ x                     the Linux console's F1 to F5
// A sequence that names a key the door uses becomes that key; any other
// (function keys, Insert, Delete, modified keys, reports, unknown forms) is
// dropped whole.
#include "input/caller_keys.h"

#include "platform/system.h"
#include "serial/port.h"

namespace caller_keys {

namespace {

constexpr uint8_t kEsc = 0x1b;
constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';
// Parameters kept of one sequence; a longer run is still swallowed whole.
constexpr size_t kParameterLimit = 16;

bool IsParameter(uint8_t byte) { return byte >= 0x20 && byte <= 0x3f; }
bool IsFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7e; }

struct FinalKey {
  char final;
  std::string_view key;
};

// CSI and SS3 finals that name a key by themselves.
constexpr FinalKey kCursorFinals[] = {
    {'A', kUp},     {'B', kDown},     {'C', kRight}, {'D', kLeft},
    {'H', kHome},   {'F', kEnd},      {'K', kEnd},  // ANSI-BBS End
    {'V', kPageUp}, {'U', kPageDown},               // ANSI-BBS PgUp, PgDn
};

// ESC [ n ~ (VT220, PuTTY, rxvt).
struct TildeKey {
  int number;
  std::string_view key;
};
constexpr TildeKey kTildeKeys[] = {
    {1, kHome}, {7, kHome}, {4, kEnd}, {8, kEnd}, {5, kPageUp}, {6, kPageDown},
};

// The keypad in application mode (ESC O p to ESC O y and the rest): the
// characters its keys carry.
constexpr std::string_view kKeypadFinals = "pqrstuvwxyjklmnoM";
constexpr std::string_view kKeypadCharacters = "0123456789*+,-./\r";

int LeadingNumber(const std::string& parameters) {
  int number = 0;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    if (number > 9999) break;
  }
  return number;
}

std::string_view CursorKey(char final) {
  for (const FinalKey& entry : kCursorFinals) {
    if (entry.final == final) return entry.key;
  }
  return {};
}

}  // namespace

void KeyDecoder::Feed(uint8_t byte, uint32_t tick) {
  lastTick_ = tick;
  switch (state_) {
    case State::kGround:
      break;
    case State::kAfterEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        parameters_.clear();
        return;
      }
      if (byte == 'O') {
        state_ = State::kSs3;
        parameters_.clear();
        return;
      }
      // ESC and anything else: the ESC was the Esc key; the byte is a key of
      // its own (a second ESC starts a new sequence).
      state_ = State::kGround;
      Emit(kEscape);
      break;
    case State::kCsi:
    case State::kSs3:
      if (state_ == State::kCsi && byte == '[' && parameters_.empty()) {
        state_ = State::kCsiBracket;
        return;
      }
      if (IsParameter(byte)) {
        if (parameters_.size() < kParameterLimit) parameters_ += static_cast<char>(byte);
        return;
      }
      if (IsFinal(byte)) {
        Finish(static_cast<char>(byte));
        state_ = State::kGround;
        return;
      }
      // A control character or a byte above 126 cuts the sequence off: what
      // came of it is dropped, and the byte counts as typed (an Enter in the
      // middle of a broken sequence still ends the answer).
      state_ = State::kGround;
      break;
    case State::kCsiBracket:
      state_ = State::kGround;
      if (IsFinal(byte)) return;
      break;
  }
  Ground(byte);
}

void KeyDecoder::Ground(uint8_t byte) {
  if (byte == kEsc) {
    state_ = State::kAfterEscape;
    afterCr_ = false;
    return;
  }
  // Enter arrives as CR, CR LF, CR NUL or a bare LF: each is one CR.
  if (byte == kLf || byte == 0) {
    bool pair = afterCr_;
    afterCr_ = false;
    if (byte == kLf && !pair) Emit("\r");
    return;
  }
  afterCr_ = byte == kCr;
  Emit(std::string_view(reinterpret_cast<const char*>(&byte), 1));
}

void KeyDecoder::Finish(char final) {
  if (state_ == State::kSs3) {
    const size_t at = kKeypadFinals.find(final);
    if (at != std::string_view::npos) {
      Emit(kKeypadCharacters.substr(at, 1));
      return;
    }
    std::string_view key = CursorKey(final);
    // SS3 K is no key of any terminal; only CSI K is the ANSI-BBS End.
    if (!key.empty() && final != 'K') Emit(key);
    return;
  }
  if (final == '~') {
    const int number = LeadingNumber(parameters_);
    for (const TildeKey& entry : kTildeKeys) {
      if (entry.number == number) {
        Emit(entry.key);
        return;
      }
    }
    return;
  }
  // Private forms (ESC [ ? ..., ESC [ < ... mouse reports) name no key.
  if (!parameters_.empty() && (parameters_[0] < '0' || parameters_[0] > ';')) return;
  std::string_view key = CursorKey(final);
  if (!key.empty()) Emit(key);
}

std::string KeyDecoder::Take(uint32_t now) {
  if (keys_.empty()) {
    if (state_ == State::kGround || TicksToDecide(now) > 0) return "";
    const bool loneEscape = state_ == State::kAfterEscape;
    state_ = State::kGround;
    return loneEscape ? std::string(kEscape) : std::string();
  }
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

int KeyDecoder::TicksToDecide(uint32_t now) const {
  if (state_ == State::kGround) return -1;
  const uint32_t waited = now - lastTick_;
  return waited >= kSequenceTicks ? 0 : static_cast<int>(kSequenceTicks - waited);
}

void KeyDecoder::Clear() {
  state_ = State::kGround;
  parameters_.clear();
  afterCr_ = false;
  keys_.clear();
}

}  // namespace caller_keys

namespace {

caller_keys::KeyDecoder g_decoder;

}  // namespace

std::string NextCallerKey() {
  platform::System& system = platform::Current();
  // Everything already received is decoded first, so a sequence whose rest
  // came while the door was busy is still one key; a flood is read only up
  // to its first whole key.
  while (!g_decoder.HasKey() && PortCharWaiting() != 0) {
    g_decoder.Feed(static_cast<uint8_t>(PortReadChar()), system.Ticks());
  }
  return g_decoder.Take(system.Ticks());
}

bool CallerHasTyped() {
  return g_decoder.HasKey() || g_decoder.TicksToDecide(platform::Current().Ticks()) >= 0 ||
         PortCharWaiting() != 0;
}

int CallerKeyTicksToDecide() { return g_decoder.TicksToDecide(platform::Current().Ticks()); }

void ClearCallerKeys() { g_decoder.Clear(); }
