// What a caller who sends garbage sends: random bytes, every telnet command,
// random telnet commands, and the key sequences of common terminals.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace e2e {

/// How the garbage reaches the door: raw on a pty, or as telnet data.
enum class Wire { kPty, kTelnet };

constexpr unsigned char kTelnetIac = 255;
constexpr unsigned char kTelnetWill = 251;

/// A number from `low` to `high`, both included.
int RandomInt(std::mt19937& rng, int low, int high);

/// Random bytes, every value but the letter that ends the session at the
/// catalogue ("E", "e"); on a telnet line 0xFF goes doubled, as data must.
std::string RandomBytes(std::mt19937& rng, size_t count, Wire wire);

/// IAC `verb` `option`.
std::string TelnetCommand(unsigned char verb, unsigned char option);
/// Every telnet command once: the simple commands NOP to GA, WILL, WONT, DO
/// and DONT of all 256 options, and a subnegotiation of each option.
/// `negotiations` grows by the WILL, WONT, DO and DONT sent.
std::string EveryTelnetCommand(size_t* negotiations);
/// `count` random commands: negotiations, simple commands, subnegotiations
/// with random payloads.
std::string RandomTelnetCommands(std::mt19937& rng, int count, size_t* negotiations);

/// `count` sequences drawn from TerminalKeySequences().
std::string RandomKeys(std::mt19937& rng, int count);

}  // namespace e2e
