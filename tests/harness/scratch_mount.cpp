#include "tests/harness/scratch_mount.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace e2e {

namespace {

std::string Refused(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::unique_ptr<ScratchMount> ScratchMount::Tmpfs(const std::string& directory, size_t bytes,
                                                  std::string* why) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::mount("tmpfs", directory.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    *why = Refused("mount -t tmpfs -o " + options + " tmpfs " + directory);
    return nullptr;
  }
  return std::unique_ptr<ScratchMount>(new ScratchMount(directory));
}

std::unique_ptr<ScratchMount> ScratchMount::ReadOnlyBind(const std::string& directory,
                                                         std::string* why) {
  if (::mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    *why = Refused("mount --bind " + directory + " " + directory);
    return nullptr;
  }
  std::unique_ptr<ScratchMount> bound(new ScratchMount(directory));
  if (::mount(nullptr, directory.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
      0) {
    *why = Refused("mount -o remount,ro,bind " + directory);
    return nullptr;  // the bind is undone by the destructor
  }
  // Root passes permission checks, not a read-only file system: make sure.
  const std::string probe = directory + "/.probe";
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    *why = "the read-only bind mount of " + directory + " still takes new files";
    return nullptr;
  }
  return bound;
}

ScratchMount::~ScratchMount() { ::umount2(path_.c_str(), MNT_DETACH); }

bool FillUp(const std::string& directory, const std::string& name) {
  const std::string path = directory + "/" + name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno == ENOSPC;
  char block[4096];
  std::memset(block, 'x', sizeof block);
  bool full = false;
  for (;;) {
    ssize_t n = ::write(fd, block, sizeof block);
    if (n > 0) continue;
    full = n < 0 && errno == ENOSPC;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  // Whatever is left below one block goes too.
  for (;;) {
    ssize_t n = ::write(fd, block, 1);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(fd);
  return full;
}

}  // namespace e2e
