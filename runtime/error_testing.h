// Test support: the run-time error a body raised, as one value a test can
// compare ("error 53 at 20").
#pragma once

#include <functional>
#include <ostream>

#include "runtime/run_time_error.h"

namespace platform {

/// A run-time error's number and location; {0, 0} when none came.
struct Failure {
  int number = 0;
  int location = 0;
  bool operator==(const Failure&) const = default;
};
inline void PrintTo(const Failure& failure, std::ostream* out) {
  *out << "error " << failure.number << " at " << failure.location;
}

/// Runs `body`; the run-time error it raised, or {0, 0}.
inline Failure FailureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const RunTimeError& error) {
    return {error.number(), error.location()};
  }
  return {};
}

}  // namespace platform
