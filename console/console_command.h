// `lampwright console [N]`, the sysop's side of the nodes' console sockets
// (console/console_socket.cpp).
#pragma once

#include <string>
#include <vector>

namespace platform {

/// `arguments` are the words after "console": none lists the nodes whose
/// door runs; a node number attaches this terminal to that node's sysop
/// console. `runtime` is the settings' folder of the console sockets ("" for
/// the default). Returns the exit code.
int RunConsoleCommand(const std::vector<std::string>& arguments, const std::string& runtime = "");

}  // namespace platform
