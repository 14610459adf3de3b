#include "platform/visible_text.h"

namespace platform {

void AppendVisible(std::string& out, unsigned char byte) {
  if (!ActsOnTerminal(byte)) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 15]);
}

std::string Visible(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (unsigned char byte : text) AppendVisible(shown, byte);
  return shown;
}

}  // namespace platform
