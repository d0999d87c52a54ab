#pragma once
#include "vpn/dialer_state.h"

namespace tamsor::vpn {

// Pauses `ms` with the state's pause, or with the toolkit's PumpingWait when none
// is set: window events keep flowing on the window thread, and on a worker the
// pause ends early when the worker is stopped.
void PauseFor(const DialerState& state, int ms);

}  // namespace tamsor::vpn
