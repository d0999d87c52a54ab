#pragma once
// A private X display (Xvfb) with openbox managing it, for the life of the test
// program, and the X tools that look at it from outside as the desktop would.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <memory>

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
        for (int n = 170; n < 200; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
                continue;
            }
            display_ = QStringLiteral(":%1").arg(n);
            server_ = std::make_unique<QProcess>();
            server_->start(QStringLiteral("Xvfb"),
                           {display_, QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
            if (!WaitFor([&] { return Run("xdpyinfo", {}) == 0; })) {
                return false;
            }
            windowManager_ = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), display_);
            windowManager_->setProcessEnvironment(env);
            windowManager_->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            // openbox sets _NET_SUPPORTING_WM_CHECK on the root once it manages.
            return WaitFor([&] {
                return Output("xprop",
                              {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QStringLiteral("window id"));
            });
        }
        return false;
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
