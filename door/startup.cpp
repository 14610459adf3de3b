// Start-up: from a bare program start to a session ready for the caller.
#include "door/startup.h"

namespace {
// The configuration file stays open from step 9 until the main program closes
// all files, so the GTUSER.BBS reader can take lines 5 and 6 from it.
int g_configFile = 0;
}  // namespace

int ConfigFileNumber() { return g_configFile; }
