#pragma once
// The session the Wayland tests run in, started by their main.
#include "tests/wayland/weston_session.h"

namespace tamsor::testing {
// The session; Up() says whether it came up, Missing() why not.
WestonSession& TheSession();
bool SessionUp();
}  // namespace tamsor::testing
