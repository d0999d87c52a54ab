#pragma once
// A private X display (Xvfb) with openbox managing it, for the life of the test
// program, and the X tools that look at it from outside as the desktop would.
#include <qwindowdefs.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <memory>

#include "tests/support/private_x_server.h"
#include "tests/support/wait.h"

namespace tamsor::testing {

class WindowManagerSession {
public:
    ~WindowManagerSession() {
        // Terminated, not killed: Xvfb removes its socket and lock file only when it
        // can, and a stale pair would keep the display number taken for others.
        for (auto* p : {windowManager_.get(), server_.get()}) {
            if (p != nullptr) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished();
                }
            }
        }
    }

    // False when Xvfb or openbox is missing or does not come up.
    bool Start() {
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop", "xdpyinfo"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                return false;
            }
        }
        server_ = std::make_unique<QProcess>();
        display_ = StartPrivateXvfb(*server_);
        if (display_.isEmpty()) {
            return false;
        }
        windowManager_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        windowManager_->setProcessEnvironment(env);
        windowManager_->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        // openbox sets _NET_SUPPORTING_WM_CHECK on the root once it manages.
        return WaitFor([&] {
            return Output("xprop", {QStringLiteral("-display"), display_, QStringLiteral("-root"),
                                    QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id"));
        });
    }

    QString Display() const { return display_; }

    static int Run(const char* tool, const QStringList& args) {
        QProcess p;
        p.start(QString::fromLatin1(tool), args);
        p.waitForFinished(10000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    static QString Output(const char* tool, const QStringList& args) {
        QProcess p;
        p.start(QString::fromLatin1(tool), args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The frame of window `id` as the window manager placed it (xdotool's view
    // from outside).
    static QRect PlacedGeometry(WId id) {
        const QString out =
            Output("xdotool", {QStringLiteral("getwindowgeometry"), QString::number(id)});
        const QString position =
            out.section(QStringLiteral("Position: "), 1).section(QLatin1Char(' '), 0, 0);
        const QString size = out.section(QStringLiteral("Geometry: "), 1).trimmed();
        return {QPoint(position.section(QLatin1Char(','), 0, 0).toInt(),
                       position.section(QLatin1Char(','), 1, 1).toInt()),
                QSize(size.section(QLatin1Char('x'), 0, 0).toInt(),
                      size.section(QLatin1Char('x'), 1, 1).toInt())};
    }
    // The ICCCM state the window manager keeps for window `id`: Normal, Iconic,
    // or empty when unmapped.
    static QString WmState(WId id) {
        const QString out = Output(
            "xprop", {QStringLiteral("-id"), QString::number(id), QStringLiteral("WM_STATE")});
        const qsizetype at = out.indexOf(QStringLiteral("window state: "));
        return at < 0 ? QString() : out.mid(at + 14).section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    static bool Withdrawn(WId id) {
        const QString state = WmState(id);
        return state.isEmpty() || state == QStringLiteral("Withdrawn");
    }
    // A restore from the taskbar: the window manager maps the iconic window `id`
    // again on its own. It may drop an activation that comes while it is still
    // iconifying: ask again now and then, as a user clicks the taskbar again.
    static bool RestoreFromTheTaskbar(WId id) {
        int polls = 0;
        return WaitUntil([&] {
            if (polls++ % 30 == 0) {
                Run("xdotool", {QStringLiteral("windowactivate"), QString::number(id)});
            }
            return WmState(id) == QStringLiteral("Normal");
        });
    }
    static QString ActiveWindow() {
        return Output("xdotool", {QStringLiteral("getactivewindow")}).trimmed();
    }

private:
    template <typename Condition>
    bool WaitFor(Condition condition) {
        qputenv("DISPLAY", display_.toUtf8());
        for (int i = 0; i < 200; ++i) {
            if (condition()) {
                return true;
            }
            QThread::msleep(25);
        }
        return false;
    }

    QString display_;
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> windowManager_;
};

}  // namespace tamsor::testing
