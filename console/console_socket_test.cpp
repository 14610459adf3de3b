#include "console/console_socket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Folder {
  Folder() {
    char pattern[] = "/tmp/lampwright-console-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~Folder() { fs::remove_all(path); }
  std::string path;
};

int ModeOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// A client's request and the door's answer, as lampwright console sends it.
std::string Ask(const std::string& socketPath, platform::ConsoleServer& server) {
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return "<no connection>";
  }
  send(fd, "L", 1, MSG_NOSIGNAL);
  server.Service();
  char buffer[512];
  ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  close(fd);
  return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "<no answer>";
}

TEST(ConsoleFolder, FollowsXdgRuntimeDirElseTheDoorsDirectory) {
  EXPECT_EQ(platform::ConsoleFolder("/run/user/1000"), "/run/user/1000/lampwright");
  EXPECT_EQ(platform::ConsoleFolder(""), fs::current_path().string() + "/run");
  EXPECT_EQ(platform::ConsoleSocketPath("/x/lampwright", 12), "/x/lampwright/node12.sock");
}

TEST(ConsoleServer, ServesOneSocketPerNodePrivatelyAndRemovesItAtTheEnd) {
  Folder base;
  const std::string folder = base.path + "/lampwright";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);  // too open: made private
  const std::string socketPath = platform::ConsoleSocketPath(folder, 3);
  {
    platform::ConsoleServer server;
    ASSERT_EQ(server.Serve(folder, 3, [] { return std::string("JOHN DOE\tcatalogue\t45"); }), "");
    EXPECT_EQ(ModeOf(folder), 0700);
    EXPECT_EQ(ModeOf(socketPath) & 0777, 0600);
    EXPECT_EQ(Ask(socketPath, server), "I3\tJOHN DOE\tcatalogue\t45");

    // A second door of the same node leaves the live socket alone.
    platform::ConsoleServer twin;
    EXPECT_NE(twin.Serve(folder, 3, nullptr).find("is served by another door of node 3"),
              std::string::npos);
    EXPECT_FALSE(twin.Serving());
  }
  EXPECT_EQ(ModeOf(socketPath), -1);
}

TEST(ConsoleServer, LeavesWhatIsNotItsSocketAlone) {
  Folder base;
  const std::string folder = base.path + "/lampwright";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string socketPath = platform::ConsoleSocketPath(folder, 1);
  {
    platform::ConsoleServer server;
    // A plain file in the socket's place is not removed.
    FILE* file = fopen(socketPath.c_str(), "w");
    fclose(file);
    EXPECT_NE(server.Serve(folder, 1, nullptr), "");
  }
  EXPECT_TRUE(fs::is_regular_file(socketPath));
  // A folder that is a link is refused.
  const std::string link = base.path + "/elsewhere";
  ASSERT_EQ(symlink(folder.c_str(), link.c_str()), 0);
  platform::ConsoleServer server;
  EXPECT_NE(server.Serve(link, 2, nullptr).find("is not a folder"), std::string::npos);
}

}  // namespace
