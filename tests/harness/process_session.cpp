#include "tests/harness/process_session.h"

#include <dirent.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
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
// name may hold blanks and parentheses, so it ends at the last ")".
bool ReadStat(pid_t pid, ProcessStat* out) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t open = text.find('(');
  size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  long parent = 0, group = 0, session = 0;
  char state = '?';
  if (std::sscanf(text.c_str() + close + 1, " %c %ld %ld %ld", &state, &parent, &group,
                  &session) != 4) {
    return false;
  }
  out->pid = pid;
  out->name = text.substr(open + 1, close - open - 1);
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

}  // namespace e2e
