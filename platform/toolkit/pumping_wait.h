#pragma once
#include "platform/system/clock.h"

namespace tamsor::toolkit {

// Returns after `ms` milliseconds. On the window thread the window events keep
// flowing meanwhile (a nested event loop), so clicks and timers run inside the
// wait. On a worker it is a sleep that ends early when the worker is stopped.
void PumpingWait(int ms);

// The same wait timed by `clock`: a test ends it by moving its clock, from inside
// the wait (a queued call or a timer), instead of waiting for real time.
void PumpingWait(platform::Clock& clock, int ms);

}  // namespace tamsor::toolkit
