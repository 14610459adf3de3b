// Test support: the in-memory machine of runtime/memory_fixture.h with a
// fresh session record, the port released and the carrier-loss signal
// disarmed after each case, and the door's error trap to run a body under.
#pragma once

#include <functional>

#include "runtime/memory_fixture.h"
#include "serial/port.h"
#include "session/session.h"
#include "startup/run_door.h"

class MemoryDoor : public platform::MemoryMachine {
 public:
  MemoryDoor() { ResetDoorSession(); }
  ~MemoryDoor() {
    PortClose(false);
    PortDisarmCarrierSignal();
    PortClearCarrierSignal();
    PortSetLineSpec("");
  }

  /// Runs `body` under the door's error trap. True when the program ended
  /// (ExitDoor, the trap) rather than `body` returning.
  bool Run(const std::function<void()>& body) {
    bool ended = true;
    RunDoor([&] {
      body();
      ended = false;
    });
    return ended;
  }
};
