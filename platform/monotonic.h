// The machine's monotonic clock, for the real waits of the Linux units (the
// door's own time goes through the platform clock).
#pragma once

namespace platform {

/// Seconds of CLOCK_MONOTONIC.
double MonotonicSeconds();

}  // namespace platform
