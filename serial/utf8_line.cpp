#include "serial/utf8_line.h"

#include <array>

#include "platform/cp437.h"
#include "serial/linux_line.h"
#include "serial/wrapped_line.h"

namespace serial {

namespace {

// Controls the door sends as controls; every other byte below 32 is one of
// the PC's glyphs in the door's texts.
bool IsSentAsControl(uint8_t byte) {
  switch (byte) {
    case 0x00:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0C:
    case 0x0D:
    case 0x1B:
      return true;
    default:
      return false;
  }
}

// Unicode characters back to bytes 128 to 255, sorted by character for a
// binary search; built once from the table the console draws with.
struct ReverseEntry {
  char32_t character;
  uint8_t byte;
};
using ReverseTable = std::array<ReverseEntry, 128>;

const ReverseTable& Reverse() {
  static const ReverseTable table = [] {
    ReverseTable t{};
    for (int byte = 128; byte < 256; ++byte) {
      t[byte - 128] = {platform::kCp437ToUnicode[byte], static_cast<uint8_t>(byte)};
    }
    // Insertion sort: 128 entries, once.
    for (size_t i = 1; i < t.size(); ++i) {
      for (size_t j = i; j > 0 && t[j - 1].character > t[j].character; --j) {
        std::swap(t[j - 1], t[j]);
      }
    }
    return t;
  }();
  return table;
}

// A caller's line that translates both ways.
class Utf8Line : public WrappedLine {
 public:
  explicit Utf8Line(std::unique_ptr<Line> inner) : WrappedLine(std::move(inner)) {}

  bool Send(const std::string& bytes) override { return inner_->Send(Cp437ToUtf8(bytes)); }

  bool CharWaiting() override {
    Pump();
    return !decoded_.empty();
  }

  int ReadChar() override {
    if (decoded_.empty()) Pump();
    if (decoded_.empty()) return -1;
    const int byte = static_cast<uint8_t>(decoded_.front());
    decoded_.erase(0, 1);
    return byte;
  }

  void PurgeInput() override {
    inner_->PurgeInput();
    decoder_.Clear();
    decoded_.clear();
  }

 private:
  // Decodes until one byte is ready or the inner line has nothing more, so a
  // flood is read no faster than the door takes it.
  void Pump() {
    while (decoded_.empty() && inner_->CharWaiting()) {
      const int raw = inner_->ReadChar();
      if (raw < 0) break;
      const int byte = decoder_.Feed(static_cast<uint8_t>(raw));
      if (byte >= 0) decoded_ += static_cast<char>(byte);
    }
  }

  Utf8Decoder decoder_;
  std::string decoded_;
};

}  // namespace

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80 && (byte >= 0x20 ? byte != 0x7F : IsSentAsControl(byte))) {
      out += c;
    } else {
      platform::AppendUtf8(out, platform::kCp437ToUnicode[byte]);
    }
  }
  return out;
}

int Cp437Byte(char32_t c) {
  const ReverseTable& table = Reverse();
  size_t low = 0, high = table.size();
  while (low < high) {
    const size_t middle = (low + high) / 2;
    if (table[middle].character < c) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low < table.size() && table[low].character == c) return table[low].byte;
  return -1;
}

int Utf8Decoder::Feed(uint8_t byte) {
  if (pending_ > 0) {
    if ((byte & 0xC0) == 0x80) {
      code_ = (code_ << 6) | (byte & 0x3F);
      if (--pending_ > 0) return -1;
      if (code_ < least_ || code_ > 0x10FFFF) return -1;  // overlong or out of range
      return Cp437Byte(code_);
    }
    pending_ = 0;  // cut off: the byte starts afresh
  }
  if (byte < 0x80) return byte;
  if ((byte & 0xE0) == 0xC0) {
    code_ = byte & 0x1F;
    pending_ = 1;
    least_ = 0x80;
  } else if ((byte & 0xF0) == 0xE0) {
    code_ = byte & 0x0F;
    pending_ = 2;
    least_ = 0x800;
  } else if ((byte & 0xF8) == 0xF0) {
    code_ = byte & 0x07;
    pending_ = 3;
    least_ = 0x10000;
  }
  // A lone continuation byte or 0xF8 to 0xFF: nothing.
  return -1;
}

std::unique_ptr<Line> WrapUtf8(std::unique_ptr<Line> inner) {
  return std::make_unique<Utf8Line>(std::move(inner));
}

}  // namespace serial
