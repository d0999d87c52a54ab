#include "platform/toolkit/start_up_warm_up.h"

#include <QDBusConnection>

#if __has_include(<fontconfig/fontconfig.h>)
#include <fontconfig/fontconfig.h>
#define TAMSOR_HAS_FONTCONFIG 1
#endif

namespace tamsor::toolkit {

StartUpWarmUp::StartUpWarmUp() {
#ifdef TAMSOR_HAS_FONTCONFIG
    // The configuration and its caches stay loaded for the process.
    fonts_ = std::thread([] { FcInit(); });
#endif
}

StartUpWarmUp::~StartUpWarmUp() {
    JoinFonts();
}

void StartUpWarmUp::ApplicationMade() {
    // Qt keeps one shared connection: whoever asks while this one is being made
    // waits for it rather than making a second. Not joined: the program may end
    // from inside the start (a second copy), and until the connection is made
    // the window thread cannot get past its own first use of it either.
    std::thread([] { QDBusConnection::sessionBus(); }).detach();
}

void StartUpWarmUp::JoinFonts() {
    if (fonts_.joinable()) {
        fonts_.join();
    }
}

}  // namespace tamsor::toolkit
