// The start of a door run inside a test, as one assertion:
// `ASSERT_TRUE(Started(run))` fails the test with the reason the catalogue
// did not come.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/harness/door_run.h"

namespace e2e {

/// Starts `run` and waits for the catalogue's prompt (DoorRun::Start).
inline ::testing::AssertionResult Started(DoorRun& run) {
  std::string why;
  if (run.Start(&why)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << why;
}

}  // namespace e2e
