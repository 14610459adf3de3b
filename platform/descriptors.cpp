// Inherited descriptors, told apart by fstat.
#include "platform/descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

DescriptorType DescriptorKind(int fd) {
  if (fd < 0) return DescriptorType::kNone;
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0 || (flags & FD_CLOEXEC) != 0) return DescriptorType::kNone;
  struct stat st;
  if (::fstat(fd, &st) != 0) return DescriptorType::kNone;
  if (S_ISSOCK(st.st_mode)) return DescriptorType::kSocket;
  if (::isatty(fd) == 1) return DescriptorType::kTty;
  if (S_ISFIFO(st.st_mode)) return DescriptorType::kPipe;
  return DescriptorType::kOther;
}

}  // namespace platform
