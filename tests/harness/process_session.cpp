#include "tests/harness/process_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace e2e {

namespace {

struct ProcessStat {
  pid_t pid = 0;
  std::string name;
  char state = '?';
  pid_t session = 0;
};

// Fields of /proc/<pid>/stat: pid (name) state ppid pgrp session ...; the
// name may hold blanks and parentheses, so it ends at the last ")". Read with
// read(2): a process that ends meanwhile makes the read fail with ESRCH,
// which a stream would turn into an exception.
bool ReadStat(pid_t pid, ProcessStat* out) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[1024];
  ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
  ::close(fd);
  if (n <= 0) return false;
  const std::string text(buffer, static_cast<size_t>(n));
  const size_t nameStart = text.find('(');
  const size_t nameEnd = text.rfind(')');
  if (nameStart == std::string::npos || nameEnd == std::string::npos || nameEnd < nameStart) {
    return false;
  }
  long parent = 0, group = 0, session = 0;
  char state = '?';
  if (std::sscanf(text.c_str() + nameEnd + 1, " %c %ld %ld %ld", &state, &parent, &group,
                  &session) != 4) {
    return false;
  }
  out->pid = pid;
  out->name = text.substr(nameStart + 1, nameEnd - nameStart - 1);
  out->state = state;
  out->session = static_cast<pid_t>(session);
  return true;
}

std::vector<ProcessStat> Members(pid_t sid) {
  std::vector<ProcessStat> members;
  if (sid <= 0) return members;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return members;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    ProcessStat stat;
    if (!ReadStat(static_cast<pid_t>(pid), &stat)) continue;
    if (stat.session == sid && stat.state != 'Z' && stat.state != 'X') members.push_back(stat);
  }
  closedir(proc);
  return members;
}

}  // namespace

std::vector<pid_t> SessionMembers(pid_t sid) {
  std::vector<pid_t> pids;
  for (const ProcessStat& member : Members(sid)) pids.push_back(member.pid);
  return pids;
}

std::string DescribeSession(pid_t sid) {
  std::string text;
  for (const ProcessStat& member : Members(sid)) {
    text += std::to_string(member.pid) + " (" + member.name + ") " + member.state + "\n";
  }
  return text;
}

void KillSession(pid_t sid) {
  for (pid_t pid : SessionMembers(sid)) kill(pid, SIGKILL);
}

namespace {

// The number after `field` in /proc/PID/status, -1 when it cannot be read.
long StatusNumber(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return -1;
}

}  // namespace

long PeakMemoryKb(pid_t pid) { return std::max(0L, StatusNumber(pid, "VmHWM:")); }

long VoluntarySwitches(pid_t pid) { return StatusNumber(pid, "voluntary_ctxt_switches:"); }

}  // namespace e2e
