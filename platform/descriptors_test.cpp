#include "platform/descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using platform::DescriptorKind;
using platform::DescriptorType;

TEST(DescriptorKind, TellsTheInheritedDescriptorsApart) {
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const int file = open("/proc/self/status", O_RDONLY);
  ASSERT_GE(file, 0);

  EXPECT_EQ(DescriptorKind(sockets[0]), DescriptorType::kSocket);
  EXPECT_EQ(DescriptorKind(slave), DescriptorType::kTty);
  EXPECT_EQ(DescriptorKind(pipes[0]), DescriptorType::kPipe);
  EXPECT_EQ(DescriptorKind(pipes[1]), DescriptorType::kPipe);
  EXPECT_EQ(DescriptorKind(file), DescriptorType::kOther);

  for (int fd : {sockets[0], sockets[1], pipes[0], pipes[1], master, slave, file}) close(fd);
  EXPECT_EQ(DescriptorKind(sockets[0]), DescriptorType::kNone);  // closed now
}

TEST(DescriptorKind, NumbersThatAreNoInheritedDescriptor) {
  EXPECT_EQ(DescriptorKind(-1), DescriptorType::kNone);
  EXPECT_EQ(DescriptorKind(1 << 20), DescriptorType::kNone);
  // Close-on-exec: opened by this process, never handed over by a board.
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets), 0);
  EXPECT_EQ(DescriptorKind(sockets[0]), DescriptorType::kNone);
  close(sockets[0]);
  close(sockets[1]);
}

}  // namespace
