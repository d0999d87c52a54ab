#pragma once
#include <thread>

namespace tamsor::toolkit {

// Start-up work that the first window would otherwise wait for, done on threads
// of their own while the main thread makes the application object and the window:
//
//   StartUpWarmUp warmUp;      // before the application object
//   QApplication application(argc, argv);
//   warmUp.ApplicationMade();
//   ...
//   warmUp.JoinFonts();        // before the first control with text
//
// Each piece is work the toolkit does anyway, and what it leaves behind (loaded
// configuration, an open connection) is what the toolkit then finds.
class StartUpWarmUp {
public:
    // Reads the system's font configuration: a few hundred files that would
    // otherwise be read when the first control with text is made.
    StartUpWarmUp();
    ~StartUpWarmUp();
    StartUpWarmUp(const StartUpWarmUp&) = delete;
    StartUpWarmUp& operator=(const StartUpWarmUp&) = delete;

    // Connects to the user's session bus, which the accessibility bridge asks for
    // when the first control reports a change (the first text set), before the
    // window is shown; without a bus address the toolkit starts one, slower still.
    void ApplicationMade();
    // The font configuration is never read by two threads at once: call before
    // the first control with text.
    void JoinFonts();

private:
    std::thread fonts_;
};

}  // namespace tamsor::toolkit
