#include "tests/harness/other_user.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace e2e {

namespace {

// useradd and userdel take a lock on /etc/passwd: tests running at the same
// time try again.
bool RunTried(const std::string& command) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace

OtherUser::OtherUser() {
  if (geteuid() != 0) {
    why_ = "a second user needs root";
    return;
  }
  if (access("/usr/sbin/useradd", X_OK) != 0 || access("/usr/bin/setpriv", X_OK) != 0) {
    why_ = "useradd or setpriv is not installed";
    return;
  }
  name_ = "lwtest" + std::to_string(getpid()) + "x" +
          std::to_string(reinterpret_cast<uintptr_t>(this) % 10000);
  if (!RunTried("/usr/sbin/useradd --system --no-create-home --user-group --shell /bin/false " +
                name_)) {
    why_ = "useradd " + name_ + " failed";
    return;
  }
  const passwd* entry = getpwnam(name_.c_str());
  if (entry == nullptr) {
    why_ = name_ + " is not in the user database";
    return;
  }
  uid_ = entry->pw_uid;
  gid_ = entry->pw_gid;
  made_ = true;
}

OtherUser::~OtherUser() {
  if (!name_.empty() && made_) RunTried("/usr/sbin/userdel " + name_);
}

bool OtherUser::Own(const std::string& path) const {
  if (lchown(path.c_str(), uid_, gid_) != 0) return false;
  std::error_code error;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) return true;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
    if (lchown(entry.path().c_str(), uid_, gid_) != 0) return false;
  }
  return !error;
}

std::string OtherUser::RunAs() const {
  return "/usr/bin/setpriv --reuid=" + std::to_string(uid_) + " --regid=" + std::to_string(gid_) +
         " --clear-groups";
}

}  // namespace e2e
