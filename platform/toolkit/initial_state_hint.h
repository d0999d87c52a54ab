#pragma once
// The X11 initial-state hint (WM_HINTS) of a window, which a window manager
// reads when the window is mapped from the withdrawn state: iconic or normal.
class QWindow;

namespace tamsor::toolkit {

// Makes `window`'s hint say "normal". Nothing on a platform other than X11 or
// while the window has no native window.
void SetNormalInitialState(QWindow& window);

}  // namespace tamsor::toolkit
