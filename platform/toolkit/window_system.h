#pragma once
// What the window system the program runs on lets it do with its own windows.

namespace tamsor::toolkit {

// True on a native Wayland session: there the compositor places every window,
// ignores a program's move() of a top-level, never tells a program that its
// window is minimised and offers no request to bring it back.
bool OnNativeWayland();

}  // namespace tamsor::toolkit
