#include "platform/toolkit/window_thread.h"

#include <QCoreApplication>
#include <QThread>

namespace tamsor::toolkit {

namespace {
thread_local std::stop_token currentStopToken;
}

bool IsWindowThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

std::stop_token CurrentStopToken() {
    return currentStopToken;
}

void SetCurrentStopToken(std::stop_token token) {
    currentStopToken = std::move(token);
}

void CallOnWindowThread(const std::function<void()>& fn) {
    if (IsWindowThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
}

void ApplyWrite(QObject* control, std::function<void()> write) {
    if (IsWindowThread()) {
        write();
        return;
    }
    std::stop_token token = currentStopToken;
    if (token.stop_requested()) {
        return;
    }
    QMetaObject::invokeMethod(
        control,
        [token, write = std::move(write)] {
            if (!token.stop_requested()) {
                write();
            }
        },
        Qt::QueuedConnection);
}

}  // namespace tamsor::toolkit
