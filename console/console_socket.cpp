#include "console/console_socket.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "console/console_command.h"
#include "console/console_ncurses.h"
#include "platform/signals.h"

namespace platform {

namespace {

constexpr size_t kCells = LocalScreen::kRows * LocalScreen::kColumns;
constexpr size_t kScreenPacket = 1 + kCells * 2 + 4;
constexpr size_t kMaxPacket = 8192;
constexpr size_t kMaxPending = 8;
constexpr int kListWaitMs = 2000;

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// A socket address for `path`. A path longer than sun_path holds is reached
// through its folder's descriptor (/proc/self/fd/N/name), kept open in
// `folderFd` until the caller has bound or connected.
bool AddressOf(const std::string& path, sockaddr_un* address, int* folderFd) {
  *folderFd = -1;
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  std::string name = path;
  if (name.size() >= sizeof address->sun_path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    *folderFd = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (*folderFd < 0) return false;
    name = "/proc/self/fd/" + std::to_string(*folderFd) + path.substr(slash);
    if (name.size() >= sizeof address->sun_path) return false;
  }
  std::memcpy(address->sun_path, name.c_str(), name.size() + 1);
  return true;
}

// Connects to the socket at `path`; the descriptor, or -1 with errno set.
int ConnectTo(const std::string& path, bool nonBlocking) {
  sockaddr_un address;
  int folderFd;
  if (!AddressOf(path, &address, &folderFd)) {
    errno = ENAMETOOLONG;
    return -1;
  }
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    fd = -1;
    errno = error;
  }
  if (folderFd >= 0) {
    const int error = errno;
    ::close(folderFd);
    errno = error;
  }
  return fd;
}

// The folder made or checked: a directory of the door's user (never a link),
// mode 0700 so that nobody else reaches the sockets in it.
std::string PrepareFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return Errno("cannot make the console folder " + folder);
  }
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) return Errno(folder);
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (st.st_uid != ::geteuid()) return folder + " belongs to another user";
  if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    return Errno("cannot make " + folder + " private");
  }
  return "";
}

bool PeerMayAttach(int fd) {
  ucred peer;
  socklen_t length = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return peer.uid == 0 || peer.uid == ::geteuid();
}

// One packet without waiting: its bytes, "" for none yet; `closed` when the
// peer is gone.
std::string Receive(int fd, bool* closed) {
  char buffer[kMaxPacket];
  ssize_t got;
  do {
    got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  *closed = got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

std::string ScreenPacket(const LocalScreen& screen) {
  std::string packet;
  packet.reserve(kScreenPacket);
  packet += 'S';
  for (uint16_t cell : screen.Cells()) {
    packet += static_cast<char>(cell & 0xFF);
    packet += static_cast<char>(cell >> 8);
  }
  packet += static_cast<char>(screen.CursorRow());
  packet += static_cast<char>(screen.CursorColumn());
  packet += static_cast<char>(screen.CursorVisible() ? 1 : 0);
  packet += static_cast<char>(screen.Bells() & 0xFF);
  return packet;
}

}  // namespace

std::string ConsoleFolder(const std::string& xdgRuntimeDir) {
  if (!xdgRuntimeDir.empty()) return xdgRuntimeDir + "/lampwright";
  char* here = ::getcwd(nullptr, 0);
  std::string folder = here != nullptr ? std::string(here) + "/run" : std::string("run");
  std::free(here);
  return folder;
}

std::string ConsoleSocketPath(const std::string& folder, int node) {
  return folder + "/node" + std::to_string(node) + ".sock";
}

// --- The door's side ----------------------------------------------------------

ConsoleServer::~ConsoleServer() {
  Detach();
  for (int fd : pending_) ::close(fd);
  if (listenFd_ < 0) return;
  ::close(listenFd_);
  // Removed only while it is still the one this door made: a door that took
  // over a stale socket's name keeps its own.
  struct stat st;
  if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == socketInode_) ::unlink(path_.c_str());
}

std::string ConsoleServer::Serve(const std::string& folder, int node,
                                 std::function<std::string()> describe) {
  if (listenFd_ >= 0) return "";
  std::string problem = PrepareFolder(folder);
  if (!problem.empty()) return problem;
  path_ = ConsoleSocketPath(folder, node);
  node_ = node;
  describe_ = std::move(describe);
  sockaddr_un address;
  int folderFd;
  if (!AddressOf(path_, &address, &folderFd)) return path_ + ": the path is too long";
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (folderFd >= 0) ::close(folderFd);
    return Errno("cannot make the console socket");
  }
  auto bindIt = [&] {
    const mode_t old = ::umask(0177);  // the socket is made 0600
    const int result = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::umask(old);
    errno = error;
    return result == 0;
  };
  bool bound = bindIt();
  if (!bound && errno == EADDRINUSE) {
    // A socket of that name is there: a door still running serves it (this
    // node's door started twice), or a killed door left it behind.
    int probe = ConnectTo(path_, true);
    struct stat st;
    if (probe >= 0 || errno == EAGAIN) {
      if (probe >= 0) ::close(probe);
      problem = path_ + " is served by another door of node " + std::to_string(node);
    } else if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
               st.st_uid == ::geteuid() && ::unlink(path_.c_str()) == 0) {
      bound = bindIt();
    } else {
      problem = path_ + " is in the way (not a socket of the door's user)";
    }
  }
  if (bound && ::listen(fd, 4) != 0) bound = false;
  if (!bound && problem.empty()) problem = Errno("cannot serve the console on " + path_);
  if (folderFd >= 0) ::close(folderFd);
  if (!bound) {
    ::close(fd);
    return problem;
  }
  ::chmod(path_.c_str(), 0600);
  struct stat st;
  socketInode_ = ::lstat(path_.c_str(), &st) == 0 ? st.st_ino : 0;
  listenFd_ = fd;
  return "";
}

void ConsoleServer::AddFds(std::vector<pollfd>& fds) const {
  if (listenFd_ >= 0) fds.push_back({listenFd_, POLLIN, 0});
  for (int fd : pending_) fds.push_back({fd, POLLIN, 0});
  if (clientFd_ >= 0) fds.push_back({clientFd_, POLLIN, 0});
}

void ConsoleServer::Service() {
  if (listenFd_ < 0) return;
  Accept();
  for (size_t i = pending_.size(); i-- > 0;) Greet(i);
  ReadClient();
}

void ConsoleServer::Accept() {
  for (;;) {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (!PeerMayAttach(fd)) {
      ::close(fd);
      continue;
    }
    if (pending_.size() >= kMaxPending) {
      ::close(pending_.front());
      pending_.erase(pending_.begin());
    }
    pending_.push_back(fd);
  }
}

void ConsoleServer::Greet(size_t index) {
  const int fd = pending_[index];
  bool closed = false;
  const std::string packet = Receive(fd, &closed);
  if (packet.empty() && !closed) return;  // nothing yet
  pending_.erase(pending_.begin() + static_cast<long>(index));
  if (!packet.empty() && packet[0] == 'L') {
    const std::string info = "I" + std::to_string(node_) + "\t" + (describe_ ? describe_() : "");
    ::send(fd, info.data(), info.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::close(fd);
    return;
  }
  if (packet.empty() || packet[0] != 'A') {
    ::close(fd);
    return;
  }
  // A second attach takes the console over: the first client is told so
  // and let go (its terminal may be frozen on a dead network).
  if (clientFd_ >= 0) {
    ::send(clientFd_, "T", 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    Detach();
  }
  clientFd_ = fd;
  lastSent_.clear();
}

void ConsoleServer::ReadClient() {
  while (clientFd_ >= 0) {
    bool closed = false;
    const std::string packet = Receive(clientFd_, &closed);
    if (closed) {
      Detach();
      return;
    }
    if (packet.empty()) return;
    if (packet[0] == 'K' && packet.size() > 1) keys_.push_back(packet.substr(1));
    if (packet[0] == 'D') Detach();
  }
}

void ConsoleServer::Detach() {
  if (clientFd_ < 0) return;
  ::close(clientFd_);
  clientFd_ = -1;
  lastSent_.clear();
  keys_.clear();
}

bool ConsoleServer::SendToClient(const std::string& packet) {
  if (clientFd_ < 0) return false;
  ssize_t put;
  do {
    put = ::send(clientFd_, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (put < 0 && errno == EINTR);
  if (put >= 0) return true;
  // A client that does not read gets the screen when it reads again; one
  // that is gone is let go.
  if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS) Detach();
  return false;
}

void ConsoleServer::Present(const LocalScreen& screen) {
  if (clientFd_ < 0) return;
  std::string packet = ScreenPacket(screen);
  if (packet == lastSent_) return;
  if (SendToClient(packet)) lastSent_ = std::move(packet);
}

bool ConsoleServer::KeyWaiting() {
  if (keys_.empty()) ReadClient();
  return !keys_.empty();
}

std::string ConsoleServer::ReadKey() {
  if (!KeyWaiting()) return "";
  std::string key = keys_.front();
  keys_.pop_front();
  return key;
}

bool ConsoleServer::RunShell() {
  if (!SendToClient("H")) return false;
  keys_.clear();
  for (;;) {
    pollfd wait = {clientFd_, POLLIN, 0};
    if (::poll(&wait, 1, 1000) < 0 && errno != EINTR) return true;
    // The board hung up: the door ends now; the sysop's shell is the
    // sysop's own and goes on on their terminal.
    if (HangUpPending()) return true;
    bool closed = false;
    const std::string answer = Receive(clientFd_, &closed);
    if (closed) {
      Detach();
      return true;
    }
    if (answer.empty()) continue;
    if (answer[0] == 'E' || answer[0] == 'F') {
      lastSent_.clear();  // the whole screen again
      keys_.clear();
      return answer[0] == 'E';
    }
  }
}

// --- The sysop's side: lampwright console -------------------------------------

namespace {

struct NodeInfo {
  std::string caller, where, minutes;
};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(separator, from);
    parts.push_back(text.substr(from, at - from));
    if (at == std::string::npos) return parts;
    from = at + 1;
  }
}

int ListNodes(const std::string& folder) {
  std::map<int, NodeInfo> nodes;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      int node = 0;
      char tail[8] = {};
      if (std::sscanf(entry->d_name, "node%d.soc%1s", &node, tail) != 2 || tail[0] != 'k') {
        continue;
      }
      int fd = ConnectTo(ConsoleSocketPath(folder, node), false);
      if (fd < 0) continue;  // left behind by a door that was killed
      ::send(fd, "L", 1, MSG_NOSIGNAL);
      pollfd wait = {fd, POLLIN, 0};
      char buffer[kMaxPacket];
      ssize_t got = ::poll(&wait, 1, kListWaitMs) > 0 ? ::recv(fd, buffer, sizeof buffer, 0) : -1;
      ::close(fd);
      if (got <= 1 || buffer[0] != 'I') continue;
      std::vector<std::string> parts =
          Split(std::string(buffer + 1, static_cast<size_t>(got - 1)), '\t');
      parts.resize(4);
      nodes[node] = {parts[1], parts[2], parts[3]};
    }
    ::closedir(dir);
  }
  if (nodes.empty()) {
    std::printf("No node's door is running (console sockets are looked for in %s).\n",
                folder.c_str());
    return 0;
  }
  std::printf("%-5s %-26s %-28s %s\n", "Node", "Caller", "Where", "Minutes left");
  for (const auto& [node, info] : nodes) {
    std::printf("%-5d %-26s %-28s %s\n", node, info.caller.c_str(), info.where.c_str(),
                info.minutes.c_str());
  }
  return 0;
}

void ApplyScreen(const std::string& packet, LocalScreen& screen, int* bells) {
  if (packet.size() != kScreenPacket) return;
  size_t at = 1;
  for (int row = 1; row <= LocalScreen::kRows; ++row) {
    for (int column = 1; column <= LocalScreen::kColumns; ++column) {
      screen.SetCursor(row, column);
      screen.WriteCharAttr(static_cast<uint8_t>(packet[at]), static_cast<uint8_t>(packet[at + 1]));
      at += 2;
    }
  }
  screen.SetCursor(static_cast<uint8_t>(packet[at]), static_cast<uint8_t>(packet[at + 1]));
  screen.SetCursorVisible(packet[at + 2] != 0);
  const int bell = static_cast<uint8_t>(packet[at + 3]);
  if (*bells >= 0 && bell != *bells) screen.Teletype(7);
  *bells = bell;
}

// F5 from the door: the sysop's own shell (SHELL, else /bin/sh) runs on this
// terminal, in the folder the sysop ran lampwright console in. Whatever else
// the packet holds is ignored.
void RunSysopShell(Console& console, int fd) {
  const char* shell = std::getenv("SHELL");
  bool started = shell != nullptr && *shell != '\0' && console.RunShell(shell);
  if (!started) started = console.RunShell("/bin/sh");
  ::send(fd, started ? "E" : "F", 1, MSG_NOSIGNAL);
}

int Attach(const std::string& folder, int node) {
  const std::string path = ConsoleSocketPath(folder, node);
  int fd = ConnectTo(path, false);
  if (fd < 0) {
    std::fprintf(stderr, "lampwright console: node %d has no running door (%s: %s)\n", node,
                 path.c_str(), std::strerror(errno));
    return 1;
  }
  ::send(fd, "A", 1, MSG_NOSIGNAL);
  Console console;
  if (!console.Start("/dev/tty")) {
    std::fprintf(stderr, "lampwright console: needs a terminal to attach to\n");
    ::close(fd);
    return 1;
  }
  console.PassControlKey(kDetachKey);
  LocalScreen screen;
  int bells = -1;
  std::string farewell;
  while (farewell.empty()) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {console.KeyFd(), POLLIN, 0}};
    ::poll(fds, 2, 1000);
    for (;;) {
      bool closed = false;
      const std::string packet = Receive(fd, &closed);
      if (closed) {
        farewell = "Node " + std::to_string(node) + "'s session has ended.";
        break;
      }
      if (packet.empty()) break;
      if (packet[0] == 'S') ApplyScreen(packet, screen, &bells);
      if (packet[0] == 'H') RunSysopShell(console, fd);
      if (packet[0] == 'T') {
        farewell = "Node " + std::to_string(node) +
                   "'s console was taken over by another lampwright console.";
        break;
      }
    }
    console.Present(screen);
    for (std::string key = console.ReadKey(); !key.empty() && farewell.empty();
         key = console.ReadKey()) {
      if (key == std::string(1, static_cast<char>(kDetachKey))) {
        ::send(fd, "D", 1, MSG_NOSIGNAL);
        farewell = "Detached from node " + std::to_string(node) + "; its session goes on.";
        break;
      }
      const std::string packet = "K" + key;
      ::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL);
    }
    if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) farewell = "The terminal is gone.";
  }
  console.Stop();
  ::close(fd);
  std::printf("\n%s\n", farewell.c_str());
  return 0;
}

}  // namespace

int RunConsoleCommand(const std::vector<std::string>& arguments) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = ConsoleFolder(xdg != nullptr ? xdg : "");
  if (arguments.empty()) return ListNodes(folder);
  char* end = nullptr;
  const long node = std::strtol(arguments[0].c_str(), &end, 10);
  if (arguments.size() != 1 || *end != '\0' || node < 1 || node > 65535) {
    std::fprintf(stderr, "usage: lampwright console [NODE]\n");
    return 2;
  }
  return Attach(folder, static_cast<int>(node));
}

}  // namespace platform
