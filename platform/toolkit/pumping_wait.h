#pragma once

namespace tamsor::toolkit {

// Returns after `ms` milliseconds. On the window thread the window events keep
// flowing meanwhile (a nested event loop), so clicks and timers run inside the
// wait. On a worker it is a sleep that ends early when the worker is stopped.
void PumpingWait(int ms);

}  // namespace tamsor::toolkit
