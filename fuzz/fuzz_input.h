// Reading a fuzz input as a stream of small values: numbers, flags and byte
// strings, with zeros once the input is used up, so every input is valid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

}  // namespace fuzz
