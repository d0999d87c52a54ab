#pragma once
// Waiting for a condition in tests: the window events keep flowing while the test
// waits, and the bound is generous; no test waits a fixed time.
#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <functional>
#include <thread>

namespace tamsor::testing {

// The sanitizer builds do the same work several times slower (ThreadSanitizer
// most), so their bounds stretch alike; what a test waits for stays the same.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
inline constexpr int kBoundStretch = 4;
#else
inline constexpr int kBoundStretch = 1;
#endif

inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + bound * kBoundStretch;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace tamsor::testing
