// Test support for the lines on real ptys and sockets: the waits for what
// the kernel holds, so a test goes on when the bytes are there rather than
// after a fixed time.
#pragma once

#include <poll.h>
#include <sys/ioctl.h>

#include <chrono>

namespace tty_testing {

/// Waits (up to 15 s) until descriptor `fd` has at least `count` bytes to
/// read; false when they never come.
inline bool WaitForQueuedInput(int fd, int count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  for (;;) {
    int queued = 0;
    if (ioctl(fd, FIONREAD, &queued) == 0 && queued >= count) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    // Readable as soon as the first byte is there; a later one is waited
    // for in short steps.
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, queued == 0 ? 100 : 1);
  }
}

/// Waits (up to 15 s) until descriptor `fd` reports an error or a hang-up,
/// as a socket does once the other side reset the connection.
inline bool WaitForReset(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 15000) == 1 && (p.revents & (POLLERR | POLLHUP | POLLIN)) != 0;
}

}  // namespace tty_testing
