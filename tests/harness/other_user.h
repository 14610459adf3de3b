// A second local user for the tests of what one user may do to another's
// files, sockets and doors: made with useradd for the test (a system user
// with no home and no login), removed with userdel when it ends. Only root
// can make one; a test without it skips.
#pragma once

#include <sys/types.h>

#include <string>

namespace e2e {

class OtherUser {
 public:
  OtherUser();
  ~OtherUser();
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;

  /// Whether the user exists; else Why() says why not (not root, no useradd).
  bool Made() const { return made_; }
  const std::string& Why() const { return why_; }
  const std::string& Name() const { return name_; }
  uid_t Uid() const { return uid_; }
  gid_t Gid() const { return gid_; }
  /// Gives `path` and everything below it to the user.
  bool Own(const std::string& path) const;
  /// A shell command prefix that runs what follows as the user (setpriv).
  std::string RunAs() const;

 private:
  std::string name_;
  std::string why_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool made_ = false;
};

}  // namespace e2e
