// One fuzz target's entry point, built two ways: as libFuzzer's
// LLVMFuzzerTestOneInput when the target is its own fuzzing binary (clang,
// LAMPWRIGHT_LIBFUZZER defined), and otherwise as an entry in a table that the
// replay test walks, running every target on its seed corpus in the normal
// build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace fuzz {

using Target = int (*)(const uint8_t* data, size_t size);

/// The targets linked into this binary, by name (the corpus directory).
std::map<std::string, Target>& Targets();

struct Registration {
  Registration(const char* name, Target target) { Targets()[name] = target; }
};

/// A broken property of the door: prints `what` and aborts, which libFuzzer
/// records as a crash with the input that caused it.
[[noreturn]] void Fail(const std::string& what);

}  // namespace fuzz

#ifdef LAMPWRIGHT_LIBFUZZER
#define LAMPWRIGHT_FUZZ_TARGET(name, function)                              \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    return function(data, size);                                            \
  }
#else
#define LAMPWRIGHT_FUZZ_TARGET(name, function) \
  static const ::fuzz::Registration registration_##function(name, function);
#endif
