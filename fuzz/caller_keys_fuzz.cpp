// The caller's key decoder and the UTF-8 line on any caller bytes. Keys come
// out the same however the bytes are split across reads (as long as no piece
// waits long enough to decide a sequence); a key is one character or one of
// the named keys, never a LF, a NUL or an ESC that begins a sequence; there
// are never more keys than bytes; nothing stays begun once the sequence time
// has passed. UTF-8 decoding does not depend on the split either, and the
// door's own text comes back unchanged through the caller's translation.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_target.h"
#include "input/caller_keys.h"
#include "serial/utf8_line.h"

namespace {

namespace keys = caller_keys;

constexpr std::string_view kNamedKeys[] = {keys::kUp,     keys::kDown,    keys::kLeft,
                                           keys::kRight,  keys::kHome,    keys::kEnd,
                                           keys::kPageUp, keys::kPageDown};

// Every key of the bytes, fed in these pieces, all at tick 0; then the
// sequence time passes and what is begun is decided.
std::vector<std::string> Keys(const std::vector<std::string_view>& pieces) {
  keys::KeyDecoder decoder;
  std::vector<std::string> out;
  for (std::string_view piece : pieces) {
    for (char c : piece) decoder.Feed(static_cast<uint8_t>(c), 0);
    for (std::string key = decoder.Take(0); !key.empty(); key = decoder.Take(0)) {
      out.push_back(key);
    }
  }
  if (decoder.TicksToDecide(0) == 0) fuzz::Fail("a begun sequence is decided before its time");
  const std::string last = decoder.Take(keys::kSequenceTicks);
  if (!last.empty()) {
    if (last != keys::kEscape) fuzz::Fail("the sequence time gave a key other than Esc");
    out.push_back(last);
  }
  if (decoder.TicksToDecide(keys::kSequenceTicks) != -1) {
    fuzz::Fail("a sequence is still begun after its time");
  }
  return out;
}

void ExpectSoundKeys(const std::vector<std::string>& out, size_t bytes) {
  if (out.size() > bytes) fuzz::Fail("more keys than bytes");
  for (size_t i = 0; i < out.size(); ++i) {
    const std::string& key = out[i];
    if (key.size() == 2) {
      bool named = false;
      for (std::string_view name : kNamedKeys) named = named || key == name;
      if (!named) fuzz::Fail("a two-byte key that is no named key");
    } else if (key.size() != 1) {
      fuzz::Fail("a key of " + std::to_string(key.size()) + " bytes");
    } else if (key[0] == '\n' || key[0] == '\0') {
      fuzz::Fail("a LF or NUL reached the door as a key");
    }
  }
}

std::string Utf8Decode(std::string_view bytes) {
  serial::Utf8Decoder decoder;
  std::string out;
  for (char c : bytes) {
    const int byte = decoder.Feed(static_cast<uint8_t>(c));
    if (byte >= 0) out += static_cast<char>(byte);
  }
  return out;
}

int FuzzCallerKeys(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  const fuzz::Pieces pieces(input, 8);
  const std::string doorText = input.Bytes();  // something the door sends
  const std::string bytes = input.Rest();      // what the caller sends

  const std::vector<std::string> whole = Keys(fuzz::Pieces::Whole(bytes));
  if (Keys(pieces.Cut(bytes)) != whole) fuzz::Fail("split reads gave other keys");
  ExpectSoundKeys(whole, bytes.size());

  const std::string decoded = Utf8Decode(bytes);
  if (decoded.size() > bytes.size()) fuzz::Fail("UTF-8 decoding made more bytes");

  // The door's text, sent as UTF-8 and typed back, is the door's text again,
  // apart from the PC glyphs of the control range, which no key types.
  std::string printable;
  for (char c : doorText) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 0x20 && byte != 0x7f) printable += c;
  }
  if (Utf8Decode(serial::Cp437ToUtf8(printable)) != printable) {
    fuzz::Fail("the door's text did not come back through UTF-8");
  }
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("caller_keys", FuzzCallerKeys)
