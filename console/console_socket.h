// The sysop's console of a node over a Unix-domain socket: the door serves
// it (ConsoleServer), `lampwright console N` attaches a terminal to it
// (RunConsoleCommand). One socket per node in the runtime folder, the folder
// mode 0700 and the socket 0600, so only the door's user and root attach.
//
// Messages are packets (SOCK_SEQPACKET), the first byte their kind:
//   client to door: 'L' list (the door answers 'I' and closes), 'A' attach,
//                   'K' + a BIOS key, 'E' the shell ended, 'F' it could not
//                   start, 'D' detach;
//   door to client: 'I' + "node\tcaller\twhere\tminutes", 'S' + the screen
//                   (80 x 25 character and attribute pairs, then cursor row,
//                   column, visibility and the bell count), 'H' run the
//                   sysop's shell (taken only after the sysop's F5), 'T'
//                   taken over.
// What the door sends is only data to the client: it never names a program
// or a path the client would use.
// The door never waits for a client: every send is non-blocking and a
// screen the client cannot take yet is replaced by the next one.
#pragma once

#include <poll.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/local_screen.h"
#include "platform/visible_text.h"

namespace platform {

/// The runtime folder: `setting` (the settings' runtime) when it is not
/// empty, else $XDG_RUNTIME_DIR/lampwright when `xdgRuntimeDir` is not empty,
/// else run/ in the current (the door's) directory.
std::string ConsoleFolder(const std::string& xdgRuntimeDir, const std::string& setting = "");
/// The socket of `node` in `folder`.
std::string ConsoleSocketPath(const std::string& folder, int node);

/// Opens the runtime folder (made 0700 first with `make`) without following
/// a link, refusing one that another user could have made or replaced: a
/// link, or a folder in a directory that anyone but its owner and root can
/// write (sticky or not), or below one that others can write without the
/// sticky bit. The descriptor, or -1 with `why` (errno ENOENT when it is
/// simply not there).
int OpenConsoleFolder(const std::string& folder, bool make, std::string* why);

/// Connects to node `node`'s door through the folder open as `folderFd`
/// (named `folder` in messages) when it can vouch for it: the folder
/// writable by its owner only, the socket a socket of the folder's owner,
/// served by a process of that same user, and (unless the client is root)
/// the client's own. "" and the connection in `fd`, the door's user in
/// `doorUser`; else why not, in one line.
std::string ConnectToDoor(int folderFd, const std::string& folder, int node, int* fd,
                          unsigned* doorUser);

/// The name of user `uid`, else "user N".
std::string UserName(unsigned uid);

/// A door's answer to a listing, its fields made Visible.
struct NodeListing {
  bool valid = false;
  std::string caller, where, minutes;
};
NodeListing ParseListing(const std::string& packet);
/// Applies a screen packet from the door to `screen` (a bell rings when
/// `*bells`, the last count, is not -1 and differs); false for a packet that
/// is not one.
bool ApplyScreenPacket(const std::string& packet, LocalScreen& screen, int* bells);

/// The text of the detach key on the status line and in messages.
inline constexpr const char* kDetachKeyName = "Ctrl-]";
/// What the detach key sends (GS, Ctrl-]).
inline constexpr int kDetachKey = 0x1D;

class ConsoleServer {
 public:
  ConsoleServer() = default;
  /// Closes every connection and removes the socket.
  ~ConsoleServer();
  ConsoleServer(const ConsoleServer&) = delete;
  ConsoleServer& operator=(const ConsoleServer&) = delete;

  /// Serves node `node`'s console in `folder`; `describe` gives
  /// "caller\twhere\tminutes" for a listing. "" when serving, else why not.
  std::string Serve(const std::string& folder, int node, std::function<std::string()> describe);
  bool Serving() const { return listenFd_ >= 0; }
  /// Adds the descriptors to wait on (new connections, the attached client).
  void AddFds(std::vector<pollfd>& fds) const;
  /// Takes the connections and messages that came; never waits.
  void Service();
  bool Attached() const { return clientFd_ >= 0; }
  /// Sends the screen when it changed since the last one the client took.
  void Present(const LocalScreen& screen);
  bool KeyWaiting();
  /// The next key the attached sysop pressed, "" for none.
  std::string ReadKey();
  /// Asks the attached console for the sysop's shell (its own, where it
  /// chooses: the door names no program and no folder) and waits until it
  /// ends there, the client goes, or the board's signal comes (then it waits
  /// no longer). False when it could not be started.
  bool RunShell();

 private:
  void Accept();
  /// The first message of a new connection: a listing or an attach.
  void Greet(size_t pending);
  void ReadClient();
  void Detach();
  bool SendToClient(const std::string& packet);

  int folderFd_ = -1;
  int listenFd_ = -1;
  int node_ = 0;
  std::string path_;
  unsigned long socketInode_ = 0;
  std::function<std::string()> describe_;
  std::vector<int> pending_;  // connected, first message not yet read
  int clientFd_ = -1;
  std::string lastSent_;
  std::deque<std::string> keys_;
};

}  // namespace platform
