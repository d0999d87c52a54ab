#pragma once
// A private Wayland session for the life of a test program: Xvfb on a free
// display number, weston inside it through its X11 back end (so that xdotool on
// the Xvfb display is real compositor input), on a socket and a runtime folder
// of its own, with XWayland beside it. What the session shows is read from the
// Xvfb display as a picture, since a Wayland client never learns where its
// windows are.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "tests/support/private_x_server.h"

namespace tamsor::testing {

class WestonSession {
public:
    ~WestonSession() {
        // Terminated, not killed: both remove their sockets and lock files only
        // when they can, and stale ones would keep the display numbers taken.
        for (auto* p : {compositor_.get(), server_.get()}) {
            if (p != nullptr) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished();
                }
            }
        }
    }

    // False, with the reason in Missing(), when a tool is missing or the
    // session does not come up.
    bool Start() {
        for (const char* tool : {"Xvfb", "weston", "Xwayland", "xdotool", "xdpyinfo", "import"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                missing_ = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
                return false;
            }
        }
        if (!runtime_.isValid()) {
            missing_ = QStringLiteral("no runtime folder");
            return false;
        }
        QFile::setPermissions(runtime_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        server_ = std::make_unique<QProcess>();
        display_ = StartPrivateXvfb(*server_);
        if (display_.isEmpty()) {
            missing_ = QStringLiteral("Xvfb did not start");
            return false;
        }
        return StartCompositor();
    }

    QString Missing() const { return missing_; }
    // The Xvfb display that weston's output is drawn on, and xdotool's input goes to.
    QString Display() const { return display_; }
    QString RuntimeDir() const { return runtime_.path(); }
    QString Socket() const { return QStringLiteral("wl-test"); }
    // XWayland's display, for X11 clients of the session.
    QString XWaylandDisplay() const { return xwaylandDisplay_; }

    // xdotool on the Xvfb display: pointer and keys as the compositor gets them.
    int Xdotool(const QStringList& args) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(10000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // What the compositor shows now.
    QImage Screen() const {
        QProcess p;
        p.start(QStringLiteral("import"),
                {QStringLiteral("-display"), display_, QStringLiteral("-window"),
                 QStringLiteral("root"), QStringLiteral("png:-")});
        p.waitForFinished(20000);
        return QImage::fromData(p.readAllStandardOutput(), "PNG");
    }

    // The rectangle of everything the session draws on its black desktop,
    // leaving out the pointer, which the tests park in the bottom right corner.
    static QRect Drawn(const QImage& screen) {
        QRect drawn;
        const QRect parking(screen.width() - 40, screen.height() - 40, 40, 40);
        for (int y = 0; y < screen.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
            for (int x = 0; x < screen.width(); ++x) {
                if ((line[x] & 0xFFFFFF) != 0 && !parking.contains(x, y)) {
                    drawn |= QRect(x, y, 1, 1);
                }
            }
        }
        return drawn;
    }
    QRect Drawn() const {
        const QImage screen = Screen().convertToFormat(QImage::Format_RGB32);
        return screen.isNull() ? QRect() : Drawn(screen);
    }
    void ParkThePointer() const {
        Xdotool({QStringLiteral("mousemove"), QStringLiteral("1279"), QStringLiteral("799")});
    }

private:
    bool StartCompositor() {
        QFile ini(runtime_.filePath(QStringLiteral("weston.ini")));
        if (!ini.open(QIODevice::WriteOnly)) {
            missing_ = QStringLiteral("cannot write weston.ini");
            return false;
        }
        // A black desktop without panel or animations (the windows are found as
        // the only thing drawn), no screen lock, no on-screen keyboard.
        ini.write(
            "[core]\nidle-time=0\n"
            "[shell]\nbackground-color=0xff000000\npanel-position=none\nanimation=none\n"
            "startup-animation=none\nclose-animation=none\nfocus-animation=none\n"
            "[input-method]\npath=\n");
        ini.close();
        log_ = runtime_.filePath(QStringLiteral("weston.log"));
        compositor_ = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        compositor_->setProcessEnvironment(env);
        compositor_->start(
            QStringLiteral("weston"),
            {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--width=1280"),
             QStringLiteral("--height=800"), QStringLiteral("--use-pixman"),
             QStringLiteral("--socket=") + Socket(), QStringLiteral("--xwayland"),
             QStringLiteral("-c"), ini.fileName(), QStringLiteral("--log=") + log_});
        // Up once its shell client runs and XWayland listens.
        const bool up = WaitFor([&] {
            const QString log = Log();
            return QFile::exists(runtime_.filePath(Socket())) &&
                   log.contains(QStringLiteral("xserver listening on display")) &&
                   log.contains(QStringLiteral("launching"));
        });
        if (!up) {
            missing_ = QStringLiteral("weston did not start: ") + Log();
            return false;
        }
        xwaylandDisplay_ = Log()
                               .section(QStringLiteral("xserver listening on display "), 1)
                               .section(QLatin1Char('\n'), 0, 0)
                               .trimmed();
        return true;
    }

    QString Log() const {
        QFile file(log_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static int Run(const char* tool, const QStringList& args) {
        QProcess p;
        p.start(QString::fromLatin1(tool), args);
        p.waitForFinished(10000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    template <typename Condition>
    static bool WaitFor(Condition condition) {
        for (int i = 0; i < 400; ++i) {
            if (condition()) {
                return true;
            }
            QThread::msleep(25);
        }
        return false;
    }

    QString missing_;
    QString display_;
    QString xwaylandDisplay_;
    QString log_;
    QTemporaryDir runtime_;
    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> compositor_;
};

}  // namespace tamsor::testing
