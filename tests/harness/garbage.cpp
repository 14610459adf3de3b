#include "tests/harness/garbage.h"

#include <vector>

#include "tests/harness/key_sequences.h"

namespace e2e {

namespace {

constexpr unsigned char kSe = 240, kSb = 250, kDont = 254;

char Byte(int value) { return static_cast<char>(value); }

}  // namespace

int RandomInt(std::mt19937& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

std::string RandomBytes(std::mt19937& rng, size_t count, Wire wire) {
  std::string bytes;
  while (bytes.size() < count) {
    const int c = RandomInt(rng, 0, 255);
    if (c == 'e' || c == 'E') continue;
    bytes += Byte(c);
    if (wire == Wire::kTelnet && c == kTelnetIac) bytes += Byte(c);
  }
  return bytes;
}

std::string TelnetCommand(unsigned char verb, unsigned char option) {
  return {Byte(kTelnetIac), Byte(verb), Byte(option)};
}

std::string EveryTelnetCommand(size_t* negotiations) {
  std::string bytes;
  for (int command = kSe + 1; command < kSb; ++command) bytes += {Byte(kTelnetIac), Byte(command)};
  for (int verb = kTelnetWill; verb <= kDont; ++verb) {
    for (int option = 0; option <= 255; ++option) {
      bytes += TelnetCommand(static_cast<unsigned char>(verb), static_cast<unsigned char>(option));
      ++*negotiations;
    }
  }
  // A payload byte, an escaped 0xFF, and the end.
  for (int option = 0; option <= 255; ++option) {
    bytes += {Byte(kTelnetIac), Byte(kSb),        Byte(option),     'x',
              Byte(kTelnetIac), Byte(kTelnetIac), Byte(kTelnetIac), Byte(kSe)};
  }
  return bytes;
}

std::string RandomTelnetCommands(std::mt19937& rng, int count, size_t* negotiations) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    const int option = RandomInt(rng, 0, 255);
    switch (RandomInt(rng, 0, 2)) {
      case 0:
        bytes += TelnetCommand(static_cast<unsigned char>(RandomInt(rng, kTelnetWill, kDont)),
                               static_cast<unsigned char>(option));
        ++*negotiations;
        break;
      case 1:
        bytes += {Byte(kTelnetIac), Byte(RandomInt(rng, kSe + 1, kSb - 1))};
        break;
      default:
        bytes += {Byte(kTelnetIac), Byte(kSb), Byte(option)};
        bytes += RandomBytes(rng, static_cast<size_t>(RandomInt(rng, 0, 40)), Wire::kTelnet);
        bytes += {Byte(kTelnetIac), Byte(kSe)};
    }
  }
  return bytes;
}

std::string RandomKeys(std::mt19937& rng, int count) {
  const std::vector<KeySequence>& keys = TerminalKeySequences();
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    bytes += keys[static_cast<size_t>(RandomInt(rng, 0, static_cast<int>(keys.size()) - 1))].bytes;
  }
  return bytes;
}

}  // namespace e2e
