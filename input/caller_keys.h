// The caller's keys as today's terminals send them. Cursor and editing keys
// arrive as escape sequences (xterm, PuTTY, SyncTERM and the other ANSI-BBS
// clients each have their own forms), a sequence may be split across reads,
// and a lone ESC is the Esc key only once nothing has followed it for a
// moment. The decoder turns the byte stream into whole keys, so no routine
// ever sees the letters and digits inside a sequence.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace caller_keys {

// The named keys, in the form the local keyboard delivers them (NUL and the
// PC scan code), so both sides' keys read alike.
inline constexpr std::string_view kUp{"\0H", 2};
inline constexpr std::string_view kDown{"\0P", 2};
inline constexpr std::string_view kLeft{"\0K", 2};
inline constexpr std::string_view kRight{"\0M", 2};
inline constexpr std::string_view kHome{"\0G", 2};
inline constexpr std::string_view kEnd{"\0O", 2};
inline constexpr std::string_view kPageUp{"\0I", 2};
inline constexpr std::string_view kPageDown{"\0Q", 2};
inline constexpr std::string_view kEscape{"\x1b", 1};

/// How long a begun sequence may wait for its next byte: 6 ticks of the
/// 18.2 Hz clock, a little over 300 ms. A lone ESC that long is the Esc key;
/// a sequence cut off that long is dropped.
inline constexpr uint32_t kSequenceTicks = 6;

class KeyDecoder {
 public:
  /// One byte from the caller's line, read at clock tick `tick`.
  void Feed(uint8_t byte, uint32_t tick);
  /// The next whole key: one character (CR for Enter, whichever line end the
  /// caller's client sends), or a named key above; "" when none is whole
  /// yet. A begun sequence that has waited kSequenceTicks by `now` is
  /// decided here: a lone ESC becomes the Esc key, anything else nothing.
  std::string Take(uint32_t now);
  /// Whether a whole key waits to be taken.
  bool HasKey() const { return !keys_.empty(); }
  /// Ticks from `now` until a begun sequence is decided; -1 when none is.
  /// A key loop waits no longer than this, so the Esc key comes in time
  /// without the loop spinning.
  int TicksToDecide(uint32_t now) const;
  /// Forgets a begun sequence and every key not taken.
  void Clear();

 private:
  enum class State { kGround, kAfterEscape, kCsi, kCsiBracket, kSs3 };

  void Ground(uint8_t byte);
  void Finish(char final);
  void Emit(std::string_view key) { keys_.emplace_back(key); }

  State state_ = State::kGround;
  uint32_t lastTick_ = 0;   // when the begun sequence's last byte came
  std::string parameters_;  // of the begun CSI or SS3, capped
  bool afterCr_ = false;    // the last byte was a CR: a LF now is its pair
  std::deque<std::string> keys_;
};

}  // namespace caller_keys

/// The next whole key the caller typed, from the open port; "" when none.
std::string NextCallerKey();
/// Whether the caller has typed anything not yet taken: a whole key, a begun
/// sequence, or bytes the line holds. Nothing is read.
bool CallerHasTyped();
/// Ticks until the caller's begun sequence is decided, -1 when none is.
int CallerKeyTicksToDecide();
/// Forgets what the caller's decoder holds (start of a session, a purge).
void ClearCallerKeys();
