// The door's side of the console socket with any packets from a client (each
// a length byte and its bytes, sent in turn on one connection): the door
// never blocks or crashes, takes as keys only what came in 'K' packets and in
// their order, and sends the client only its own kinds of packet, screens
// whole.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/console_socket.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_target.h"
#include "platform/local_screen.h"

namespace {

constexpr size_t kScreenPacket =
    1 + platform::LocalScreen::kRows * platform::LocalScreen::kColumns * 2 + 4;

// One private folder for the run's sockets, removed when the run ends.
struct RunFolder {
  RunFolder() {
    char pattern[] = "/tmp/lampwright-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) fuzz::Fail("no temporary folder");
    base = made;
    folder = base + "/run";
  }
  ~RunFolder() {
    rmdir(folder.c_str());
    rmdir(base.c_str());
  }
  std::string base, folder;
};

const std::string& Folder() {
  static const RunFolder run;
  return run.folder;
}

int Connect() {
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  platform::ConsoleSocketPath(Folder(), 1).copy(address.sun_path, sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    fuzz::Fail("cannot connect to the door's socket");
  }
  return fd;
}

void ExpectDoorPackets(int fd) {
  char buffer[8192];
  for (;;) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got <= 0) return;
    const std::string packet(buffer, static_cast<size_t>(got));
    if (std::string("ISTH").find(packet[0]) == std::string::npos) {
      fuzz::Fail("the door sent a packet of kind " + std::to_string(packet[0]));
    }
    if (packet[0] == 'S' && packet.size() != kScreenPacket) fuzz::Fail("a screen cut short");
  }
}

int FuzzConsoleDoor(const uint8_t* data, size_t size) {
  fuzz::Input input(data, size);
  platform::ConsoleServer server;
  const std::string problem =
      server.Serve(Folder(), 1, [] { return std::string("JOHN DOE\tcatalogue\t45"); });
  if (!problem.empty()) fuzz::Fail("cannot serve: " + problem);
  const int client = Connect();
  platform::LocalScreen screen;
  std::vector<std::string> sentKeys;
  size_t matched = 0;
  while (!input.Empty()) {
    const std::string packet = input.Bytes();
    if (packet.empty()) continue;  // an empty packet would read as the end
    if (send(client, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) break;
    if (packet[0] == 'K' && packet.size() > 1) sentKeys.push_back(packet.substr(1));
    server.Service();
    for (std::string key = server.ReadKey(); !key.empty(); key = server.ReadKey()) {
      while (matched < sentKeys.size() && sentKeys[matched] != key) ++matched;
      if (matched == sentKeys.size()) fuzz::Fail("a key that no 'K' packet carried");
      ++matched;
    }
    screen.Teletype(static_cast<uint8_t>('A' + packet.size() % 26));
    server.Present(screen);
    ExpectDoorPackets(client);
  }
  close(client);
  server.Service();
  return 0;
}

}  // namespace

LAMPWRIGHT_FUZZ_TARGET("console_door", FuzzConsoleDoor)
