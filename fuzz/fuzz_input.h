// Reading a fuzz input as a stream of small values: numbers, flags and byte
// strings, with zeros once the input is used up, so every input is valid.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  /// A signed byte: the door's 16-bit parameters get small values of both
  /// signs, around the edges of their ranges.
  int Small() { return static_cast<int8_t>(Byte()); }
  bool Flag() { return (Byte() & 1) != 0; }
  /// A string of up to 255 bytes, its length first.
  std::string Bytes() {
    size_t length = Byte();
    if (length > size_ - at_) length = size_ - at_;
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return bytes;
  }
  /// What is left.
  std::string Rest() {
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), size_ - at_);
    at_ = size_;
    return bytes;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

/// The pieces a target cuts its bytes into, to check that a decoder gives
/// the same result however its input is split across reads: four lengths
/// from 1 to `longest`, drawn from the input, taken in turn.
class Pieces {
 public:
  Pieces(Input& input, int longest) {
    for (size_t i = 0; i < lengths_.size(); ++i) {
      lengths_[i] = static_cast<uint8_t>(input.Byte() % longest + 1);
    }
  }
  /// `bytes` cut into pieces of the four lengths in turn.
  std::vector<std::string_view> Cut(std::string_view bytes) const {
    std::vector<std::string_view> pieces;
    for (size_t i = 0; !bytes.empty(); ++i) {
      const size_t length = std::min<size_t>(lengths_[i % lengths_.size()], bytes.size());
      pieces.push_back(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
    return pieces;
  }
  /// `bytes` as one piece (none when empty).
  static std::vector<std::string_view> Whole(std::string_view bytes) {
    if (bytes.empty()) return {};
    return {bytes};
  }

 private:
  std::array<uint8_t, 4> lengths_{};
};

}  // namespace fuzz
