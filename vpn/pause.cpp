/*
 * Pauses with the state's own pause hook when set, else the toolkit's pumping wait.
 */
#include "vpn/pause.h"

#include "platform/toolkit/pumping_wait.h"

namespace tamsor::vpn {

void PauseFor(const DialerState& state, int ms) {
    if (state.pause) {
        state.pause(ms);
    } else {
        toolkit::PumpingWait(ms);
    }
}

}  // namespace tamsor::vpn
