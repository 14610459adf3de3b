#include "session/session.h"

DoorSessionRecord DoorSession;

void ResetDoorSession() { DoorSession = DoorSessionRecord(); }
