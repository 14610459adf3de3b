// What a descriptor the door inherited from the board is: a drop file may
// name the caller's connection by its descriptor number.
#pragma once

namespace platform {

enum class DescriptorType {
  kNone,    // not open, or opened by the door itself
  kSocket,  // a socket: the caller's connection
  kTty,     // a terminal: a serial line, or a pty the board made
  kPipe,    // a pipe the board relays through
  kOther,   // open, but nothing a caller could be on (a file, /dev/null)
};

/// The type of descriptor `fd` as the door inherited it. A descriptor marked
/// close-on-exec cannot have come from the board (it would not have survived
/// the exec), so it is the door's own and counts as none.
DescriptorType DescriptorKind(int fd);

}  // namespace platform
