#include "console/console_socket.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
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

// A folder that anyone but its owner (and root) can write lets them replace
// what is in it.
bool OthersCanWrite(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// The address of `name` in the folder open as `folderFd`: the kernel finds the
// socket through that descriptor, never through the folder's path again.
sockaddr_un AddressIn(int folderFd, const std::string& name) {
  sockaddr_un address;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string path = "/proc/self/fd/" + std::to_string(folderFd) + "/" + name;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  return address;
}

// Connects to the socket `name` in the folder open as `folderFd`; the
// descriptor, or -1 with errno set.
int ConnectIn(int folderFd, const std::string& name, bool nonBlocking) {
  const sockaddr_un address = AddressIn(folderFd, name);
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    fd = -1;
    errno = error;
  }
  return fd;
}

std::string SocketName(int node) { return "node" + std::to_string(node) + ".sock"; }

}  // namespace

std::string UserName(unsigned uid) {
  std::vector<char> buffer(4096);
  passwd entry;
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return Visible(found->pw_name);
  }
  return "user " + std::to_string(uid);
}

int OpenConsoleFolder(const std::string& folder, bool make, std::string* why) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty() || path[0] != '/') {
    char* here = ::getcwd(nullptr, 0);
    path = std::string(here != nullptr ? here : "") + "/" + path;
    std::free(here);
  }
  const size_t slash = path.rfind('/');
  const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    *why = folder + " cannot be the console folder";
    return -1;
  }
  char* resolved = ::realpath(parent.c_str(), nullptr);
  if (resolved == nullptr) {
    *why = Errno(parent);
    return -1;
  }
  const std::string real = resolved;
  std::free(resolved);
  // Every folder above: one that others can write lets them move the path's
  // folders away, unless its sticky bit keeps them to their own entries.
  for (std::string above = real; above != "/";) {
    above = above.substr(0, std::max<size_t>(above.rfind('/'), 1));
    struct stat st;
    if (::stat(above.c_str(), &st) == 0 && OthersCanWrite(st) && (st.st_mode & S_ISVTX) == 0) {
      *why = folder + " is unsafe: other users can write " + above + " above it";
      return -1;
    }
  }
  const int parentFd = ::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (parentFd < 0 || ::fstat(parentFd, &st) != 0) {
    *why = Errno(real);
    if (parentFd >= 0) ::close(parentFd);
    return -1;
  }
  // The folder's own directory: anyone who can write it (sticky or not) could
  // have made the folder, or replace it between two looks.
  if (OthersCanWrite(st)) {
    ::close(parentFd);
    *why = folder + " is unsafe: other users can write " + real + ", which holds it";
    return -1;
  }
  if (make && ::mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) {
    *why = Errno("cannot make the console folder " + folder);
    ::close(parentFd);
    return -1;
  }
  const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int error = errno;
  const bool link = fd < 0 && ::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(st.st_mode);
  ::close(parentFd);
  if (fd < 0) {
    *why = link               ? folder + " is a link, not a folder"
           : error == ENOTDIR ? folder + " is not a folder"
                              : folder + ": " + std::strerror(error);
    errno = error;
    return -1;
  }
  return fd;
}

namespace {

// The folder made or checked: a directory of the door's user (never a link),
// mode 0700 so that nobody else reaches the sockets in it. Its descriptor, or
// -1 and why not.
int PrepareFolder(const std::string& folder, std::string* why) {
  const int fd = OpenConsoleFolder(folder, true, why);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *why = Errno(folder);
  } else if (st.st_uid != ::geteuid()) {
    *why = folder + " belongs to " + UserName(st.st_uid) + ", not to the door's user";
  } else if ((st.st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0) {
    *why = Errno("cannot make " + folder + " private");
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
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

std::string ConsoleFolder(const std::string& xdgRuntimeDir, const std::string& setting) {
  if (!setting.empty()) return setting;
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
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    // Removed only while it is still the one this door made: a door that
    // took over a stale socket's name keeps its own.
    struct stat st;
    const std::string name = SocketName(node_);
    if (::fstatat(folderFd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        st.st_ino == socketInode_) {
      ::unlinkat(folderFd_, name.c_str(), 0);
    }
  }
  if (folderFd_ >= 0) ::close(folderFd_);
}

std::string ConsoleServer::Serve(const std::string& folder, int node,
                                 std::function<std::string()> describe) {
  if (listenFd_ >= 0) return "";
  std::string problem;
  const int folderFd = PrepareFolder(folder, &problem);
  if (folderFd < 0) return problem;
  path_ = ConsoleSocketPath(folder, node);
  node_ = node;
  describe_ = std::move(describe);
  const std::string name = SocketName(node);
  const sockaddr_un address = AddressIn(folderFd, name);
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    ::close(folderFd);
    return Errno("cannot make the console socket");
  }
  auto bindIt = [&] {
    const mode_t old = ::umask(0177);  // the socket is made 0600
    const int result = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::umask(old);
    errno = error;
    return result == 0;
  };
  bool bound = bindIt();
  struct stat st;
  if (!bound && errno == EADDRINUSE) {
    // A socket of that name is there: a door still running serves it (this
    // node's door started twice), or a killed door left it behind.
    int probe = ConnectIn(folderFd, name, true);
    if (probe >= 0 || errno == EAGAIN) {
      if (probe >= 0) ::close(probe);
      problem = path_ + " is served by another door of node " + std::to_string(node);
    } else if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid() &&
               ::unlinkat(folderFd, name.c_str(), 0) == 0) {
      bound = bindIt();
    } else {
      problem = path_ + " is in the way (not a socket of the door's user)";
    }
  }
  if (bound && ::listen(fd, 4) != 0) bound = false;
  if (!bound && problem.empty()) problem = Errno("cannot serve the console on " + path_);
  if (!bound) {
    ::close(fd);
    ::close(folderFd);
    return problem;
  }
  socketInode_ = ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_ino : 0;
  folderFd_ = folderFd;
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

NodeListing ParseListing(const std::string& packet) {
  NodeListing listing;
  if (packet.size() < 2 || packet[0] != 'I') return listing;
  std::vector<std::string> parts;
  size_t from = 1;
  for (;;) {
    const size_t at = packet.find('\t', from);
    parts.push_back(packet.substr(from, at == std::string::npos ? at : at - from));
    if (at == std::string::npos) break;
    from = at + 1;
  }
  parts.resize(4);
  listing.valid = true;
  listing.caller = Visible(parts[1]);
  listing.where = Visible(parts[2]);
  listing.minutes = Visible(parts[3]);
  return listing;
}

bool ApplyScreenPacket(const std::string& packet, LocalScreen& screen, int* bells) {
  if (packet.size() != kScreenPacket || packet[0] != 'S') return false;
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
  return true;
}

std::string ConnectToDoor(int folderFd, const std::string& folder, int node, int* fd,
                          unsigned* doorUser) {
  *fd = -1;
  const std::string name = SocketName(node);
  const std::string path = ConsoleSocketPath(folder, node);
  struct stat folderStat, socketStat;
  if (::fstat(folderFd, &folderStat) != 0) return Errno(folder);
  if (OthersCanWrite(folderStat)) return folder + " is unsafe: other users can write it";
  if (::fstatat(folderFd, name.c_str(), &socketStat, AT_SYMLINK_NOFOLLOW) != 0) {
    return "node " + std::to_string(node) + " has no running door (" + path + ": " +
           std::strerror(errno) + ")";
  }
  if (!S_ISSOCK(socketStat.st_mode)) return path + " is not a socket";
  if (socketStat.st_uid != folderStat.st_uid) {
    return path + " belongs to " + UserName(socketStat.st_uid) + " but its folder to " +
           UserName(folderStat.st_uid);
  }
  const int connected = ConnectIn(folderFd, name, false);
  if (connected < 0) {
    return "node " + std::to_string(node) + " has no running door (" + path + ": " +
           std::strerror(errno) + ")";
  }
  ucred peer;
  socklen_t length = sizeof peer;
  std::string refusal;
  if (::getsockopt(connected, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
    refusal = Errno("cannot tell who serves " + path);
  } else if (peer.uid != socketStat.st_uid) {
    refusal = path + " is served by a process of " + UserName(peer.uid) + ", not of its owner " +
              UserName(socketStat.st_uid);
  } else if (::geteuid() != 0 && peer.uid != ::geteuid()) {
    refusal = "node " + std::to_string(node) + " runs as " + UserName(peer.uid) +
              "; only that user and root attach to it";
  }
  if (!refusal.empty()) {
    ::close(connected);
    return refusal;
  }
  *fd = connected;
  *doorUser = peer.uid;
  return "";
}

namespace {

void Refuse(const std::string& why) {
  std::fprintf(stderr, "lampwright console: %s\n", why.c_str());
}

int ListNodes(const std::string& folder) {
  struct Row {
    NodeListing listing;
    unsigned user;
  };
  std::map<int, Row> nodes;
  std::string why;
  const int folderFd = OpenConsoleFolder(folder, false, &why);
  if (folderFd < 0 && errno != ENOENT) {
    Refuse(why);
    return 1;
  }
  DIR* dir = folderFd >= 0 ? ::fdopendir(::dup(folderFd)) : nullptr;
  while (dirent* entry = dir != nullptr ? ::readdir(dir) : nullptr) {
    int node = 0;
    if (std::sscanf(entry->d_name, "node%d.sock", &node) != 1 || node < 1 ||
        SocketName(node) != entry->d_name) {
      continue;
    }
    int fd;
    unsigned user = 0;
    why = ConnectToDoor(folderFd, folder, node, &fd, &user);
    if (fd < 0) {
      // A socket left behind by a door that was killed is no refusal.
      if (why.find("has no running door") == std::string::npos) Refuse(why);
      continue;
    }
    ::send(fd, "L", 1, MSG_NOSIGNAL);
    pollfd wait = {fd, POLLIN, 0};
    char buffer[kMaxPacket];
    ssize_t got = ::poll(&wait, 1, kListWaitMs) > 0 ? ::recv(fd, buffer, sizeof buffer, 0) : -1;
    ::close(fd);
    NodeListing listing =
        ParseListing(got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "");
    if (listing.valid) nodes[node] = {listing, user};
  }
  if (dir != nullptr) ::closedir(dir);
  if (folderFd >= 0) ::close(folderFd);
  if (nodes.empty()) {
    std::printf("No node's door is running (console sockets are looked for in %s).\n",
                Visible(folder).c_str());
    return 0;
  }
  std::printf("%-5s %-26s %-28s %-12s %s\n", "Node", "Caller", "Where", "Minutes left", "Runs as");
  for (const auto& [node, row] : nodes) {
    std::printf("%-5d %-26s %-28s %-12s %s\n", node, row.listing.caller.c_str(),
                row.listing.where.c_str(), row.listing.minutes.c_str(), UserName(row.user).c_str());
  }
  return 0;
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
  std::string why;
  const int folderFd = OpenConsoleFolder(folder, false, &why);
  int fd = -1;
  unsigned user = 0;
  if (folderFd >= 0) {
    why = ConnectToDoor(folderFd, folder, node, &fd, &user);
    ::close(folderFd);
  } else if (errno == ENOENT) {
    why = "node " + std::to_string(node) + " has no running door (" + folder + ": " +
          std::strerror(ENOENT) + ")";
  }
  if (fd < 0) {
    Refuse(Visible(why));
    return 1;
  }
  // Root attaches to the doors of every user: it is told whose this is.
  const std::string runsAs = user != ::geteuid() ? " (it runs as " + UserName(user) + ")" : "";
  if (!runsAs.empty()) std::printf("Node %d runs as %s.\n", node, UserName(user).c_str());
  ::send(fd, "A", 1, MSG_NOSIGNAL);
  Console console;
  if (!console.Start("/dev/tty")) {
    std::fprintf(
        stderr, "lampwright console: %s\n",
        console.Problem().empty() ? "needs a terminal to attach to" : console.Problem().c_str());
    ::close(fd);
    return 1;
  }
  console.PassControlKey(kDetachKey);
  if (!runsAs.empty())
    console.SetNote("Node " + std::to_string(node) + " runs as " + UserName(user) + ".");
  LocalScreen screen;
  int bells = -1;
  std::string farewell;
  bool askedForShell = false;  // F5 sent, no shell run for it yet
  while (farewell.empty()) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {console.KeyFd(), POLLIN, 0}};
    ::poll(fds, 2, 1000);
    for (;;) {
      bool closed = false;
      const std::string packet = Receive(fd, &closed);
      if (closed) {
        farewell = "Node " + std::to_string(node) + "'s session has ended" + runsAs + ".";
        break;
      }
      if (packet.empty()) break;
      if (packet[0] == 'S') ApplyScreenPacket(packet, screen, &bells);
      // Only the sysop's own F5 starts a shell: a door that asks unbidden
      // is told the shell could not start.
      if (packet[0] == 'H' && askedForShell) RunSysopShell(console, fd);
      if (packet[0] == 'H' && !askedForShell) ::send(fd, "F", 1, MSG_NOSIGNAL);
      if (packet[0] == 'H') askedForShell = false;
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
        farewell = "Detached from node " + std::to_string(node) + runsAs + "; its session goes on.";
        break;
      }
      if (key == std::string("\0\x3F", 2)) askedForShell = true;  // F5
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

int RunConsoleCommand(const std::vector<std::string>& arguments, const std::string& runtime) {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  const std::string folder = ConsoleFolder(xdg != nullptr ? xdg : "", runtime);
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
