/*
 * Waits for pending D-Bus calls in a way that depends on the thread. Off the main thread it blocks
 * in waitForFinished or a sleep; on the main thread it runs a nested QEventLoop that excludes user
 * input until the call finishes. Reads rely on their own time-out. Changes go unbounded on the
 * main thread, watched by an AskAlive probe every kAliveCheckPeriodMs, and a failed probe abandons
 * the wait. CallAndAwait picks between the two and turns an abandoned change into an error reply.
 */
#include "platform/remote_access/networkmanager/nm_await.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <climits>
#include <memory>
#include <thread>

#include "platform/remote_access/networkmanager/nm_bus.h"

namespace tamsor::platform::nm {

namespace {

bool OnMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    // Without a QCoreApplication there is no main loop to keep serving, so every wait blocks.
    return application != nullptr && QThread::currentThread() == application->thread();
}

// A read that goes through NetworkManager's own main loop (a property of the
// manager), so that it stays unanswered when the daemon hangs or is stopped.
QDBusPendingCall AskAlive(const QDBusConnection& bus) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kManagerPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << kService << QStringLiteral("State");
    return bus.asyncCall(call, kReadTimeoutMs);
}

// Runs `loop` until it is quit, letting everything but the user's input in.
void RunWithoutInput(QEventLoop& loop) {
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

int ChangeCallTimeoutMs() {
    // INT_MAX leaves the call unbounded on the main thread, where AwaitChange's probes take the
    // place of a time-out; a worker's blocking wait has no probes, so it keeps the write bound.
    return OnMainThread() ? INT_MAX : kWriteTimeoutMs;
}

void AwaitRead(QDBusPendingCall& call) {
    // A call that has already finished returns at once either way.
    if (!OnMainThread() || call.isFinished()) {
        call.waitForFinished();
        return;
    }
    QEventLoop loop;
    QDBusPendingCallWatcher watcher(call);
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // Checked again once the watcher is hooked up; a finished call skips the nested loop.
    if (!call.isFinished()) {
        RunWithoutInput(loop);
    }
}

bool AwaitChange(QDBusPendingCall& call, const QDBusConnection& bus) {
    if (!OnMainThread()) {
        call.waitForFinished();
        return true;
    }
    QEventLoop loop;
    // Stays true unless a failed probe quits the loop; a quit from the call's own finish leaves it
    // true.
    bool answered = true;
    QDBusPendingCallWatcher watcher(call);
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);

    // One check in flight at a time; a check that fails gives the call up.
    std::unique_ptr<QDBusPendingCallWatcher> check;
    QTimer checkTimer;
    checkTimer.setInterval(kAliveCheckPeriodMs);
    QObject::connect(&checkTimer, &QTimer::timeout, &loop, [&] {
        // A probe may take up to kReadTimeoutMs (5000 ms), longer than the 3000 ms period, so a
        // tick that finds one still out sends none.
        if (check) {
            return;
        }
        check = std::make_unique<QDBusPendingCallWatcher>(AskAlive(bus));
        QObject::connect(check.get(), &QDBusPendingCallWatcher::finished, &loop,
                         [&](QDBusPendingCallWatcher* done) {
                             // Any error, including a time-out or the name having no owner, counts
                             // as NetworkManager not answering.
                             const bool alive = !done->isError();
                             done->deleteLater();
                             (void)check.release();
                             // A probe that fails after the call has finished changes nothing.
                             if (!alive && !call.isFinished()) {
                                 answered = false;
                                 loop.quit();
                             }
                         });
    });
    // A call that finished before the loop starts needs neither the loop nor any probe.
    if (call.isFinished()) {
        return true;
    }
    checkTimer.start();
    RunWithoutInput(loop);
    checkTimer.stop();
    if (check) {
        // Still out: let it end on its own, unwatched.
        check->disconnect();
        // The probe's slots capture this frame's locals, so they are cut off before the frame
        // ends.
        check.release()->deleteLater();
    }
    // True only when no probe failed and the call did finish.
    return answered && call.isFinished();
}

QDBusMessage CallAndAwait(const QDBusConnection& bus, QDBusMessage call, bool change) {
    // A read keeps kReadTimeoutMs on every thread; a change takes ChangeCallTimeoutMs.
    QDBusPendingCall pending = bus.asyncCall(call, change ? ChangeCallTimeoutMs() : kReadTimeoutMs);
    if (!change) {
        AwaitRead(pending);
        return pending.reply();
    }
    if (!AwaitChange(pending, bus)) {
        // Built from the original message, so the error reply answers that call as a real one
        // would.
        return call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                     QStringLiteral("NetworkManager stopped answering"));
    }
    return pending.reply();
}

void PauseBetweenLooks(int ms) {
    // Off the main thread a plain sleep; on it, a timer quits a nested loop after `ms`, serving
    // everything but user input meanwhile.
    if (!OnMainThread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    RunWithoutInput(loop);
}

}  // namespace tamsor::platform::nm
