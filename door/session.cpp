#include "door/session.h"

DoorSessionRecord DoorSession;

void ResetDoorSession() { DoorSession = DoorSessionRecord(); }
