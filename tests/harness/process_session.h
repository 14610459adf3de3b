// The processes a door run leaves: the door starts in a session of its own
// (DoorProcess calls setsid), and everything it starts (the sysop's shell and
// whatever that runs) stays in that session even when a job-control shell
// moves to a process group of its own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

/// The live processes of session `sid` (zombies not counted), from /proc.
std::vector<pid_t> SessionMembers(pid_t sid);
/// "pid (name) state" of each member, for failure messages.
std::string DescribeSession(pid_t sid);
/// The peak memory of process `pid` in kB (VmHWM), 0 when it cannot be read.
long PeakMemoryKb(pid_t pid);
/// How many times process `pid` has gone to sleep (voluntary context
/// switches: each wait that blocked), -1 when it cannot be read.
long VoluntarySwitches(pid_t pid);
/// SIGKILL to every live member of session `sid`, one by one by id.
void KillSession(pid_t sid);

/// Kills what is left of a door's session when the test ends, however it
/// ends, so no test leaves a process behind.
class SessionReaper {
 public:
  explicit SessionReaper(pid_t sid = -1) : sid_(sid) {}
  ~SessionReaper() {
    if (sid_ > 0) KillSession(sid_);
  }
  SessionReaper(const SessionReaper&) = delete;
  SessionReaper& operator=(const SessionReaper&) = delete;
  void Watch(pid_t sid) { sid_ = sid; }

 private:
  pid_t sid_;
};

}  // namespace e2e
