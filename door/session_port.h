// Opening the session's port, by start-up and by the idle port reset.
#pragma once

/// Opens comPort by mode: through the FOSSIL "driver" with useFossil 1 (its
/// failure screen and the exit when it does not answer), else directly with
/// irqNumber.
void OpenSessionPort();
