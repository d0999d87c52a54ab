#include "platform/toolkit/window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "platform/toolkit/initial_state_hint.h"
#include "platform/toolkit/pictures.h"
#include "platform/toolkit/text.h"
#include "platform/toolkit/window_system.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

Window::Window(const std::string& name, QSize size) : QWidget(nullptr, Qt::FramelessWindowHint) {
    setObjectName(ToQt(name));
    setFixedSize(size);
}

void Window::Load() {
    CallOnWindowThread([this] {
        if (!loaded_) {
            loaded_ = true;
            OnCreate();
        }
        ShowNormalRaised();
    });
}

void Window::SetOwner(QWidget* owner, OwnerPlacement placement) {
    owner_ = owner;
    ownerPlacement_ = placement;
}

void Window::Place() {
    // On Wayland the compositor places windows and ignores move(): no attempt.
    if (OnNativeWayland()) {
        return;
    }
    // An owned window opens over its owner each time (or the first time only),
    // wherever the owner went; another window opens once in the middle of the
    // screen the user is looking at (the pointer's), and later stays where the
    // user left it.
    QRect area;
    const bool overOwner = ownerPlacement_ == OwnerPlacement::EachShow || !placed_;
    if (owner_ != nullptr && owner_->isVisible() && overOwner) {
        area = owner_->frameGeometry();
    } else if (!placed_) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (screen == nullptr) {
            screen = QGuiApplication::primaryScreen();
        }
        if (screen == nullptr) {
            return;
        }
        area = screen->availableGeometry();
    } else {
        return;
    }
    placed_ = true;
    QRect frame(QPoint(), frameGeometry().size());
    frame.moveCenter(area.center());
    // Never past the edges of the screen it lands on (a panel, a small screen).
    if (QScreen* target = QGuiApplication::screenAt(area.center())) {
        const QRect bounds = target->availableGeometry();
        frame.moveLeft(
            std::max(bounds.left(), std::min(frame.left(), bounds.right() - frame.width() + 1)));
        frame.moveTop(
            std::max(bounds.top(), std::min(frame.top(), bounds.bottom() - frame.height() + 1)));
    }
    move(frame.topLeft());
}

void Window::ShowNormalRaised() {
    Unminimise();
    if (!isVisible()) {
        Place();
    }
    show();
    raise();
    // Where the compositor offers xdg-activation, Qt asks for the window to be
    // activated with a token of the program's last input.
    activateWindow();
}

void Window::Unminimise() {
    // A Wayland compositor has no request to bring a minimised window back: the
    // window is mapped anew (hide, then show), which it always shows normal.
    if (OnNativeWayland() && isVisible() &&
        (minimisedHere_ || (windowState() & Qt::WindowMinimized))) {
        hide();
    }
    minimisedHere_ = false;
    // Shown, a window is always normal. On X11 a window manager maps a hidden
    // window iconic when its initial-state hint says so, and Qt leaves the hint
    // iconic after a minimise whatever came since: a restore through the
    // window manager (the taskbar), or dropping the minimised mark, which maps
    // the window at once and turns the hint back only afterwards, too late for
    // a window manager that reads it in between, as on a busy machine. The
    // hint is made normal before anything maps the window.
    if (!isVisible() && windowHandle() != nullptr) {
        SetNormalInitialState(*windowHandle());
    }
    // A window that the window manager restored (from the taskbar) keeps the
    // minimised mark in Qt's state, and a window mapped with it comes back
    // iconic: the user would see nothing.
    if (windowState() & Qt::WindowMinimized) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
}

void Window::SetVisible(bool visible) {
    ApplyWrite(this, [this, visible] {
        if (visible) {
            ShowNormalRaised();
        } else {
            hide();
        }
    });
}

bool Window::IsVisible() const {
    return ApplyRead<bool>(const_cast<Window*>(this), [this] { return isVisible(); });
}

void Window::SetMinimised(bool minimised) {
    ApplyWrite(this, [this, minimised] {
        if (minimised) {
            minimisedHere_ = true;
            setWindowState(windowState() | Qt::WindowMinimized);
        } else if (OnNativeWayland() && isVisible() && minimisedHere_) {
            ShowNormalRaised();
        } else {
            setWindowState(windowState() & ~Qt::WindowMinimized);
        }
    });
}

bool Window::IsMinimised() const {
    return ApplyRead<bool>(const_cast<Window*>(this), [this] { return isMinimized(); });
}

void Window::SetCaption(const std::string& caption) {
    ApplyWrite(this, [this, caption] { setWindowTitle(ToQt(caption)); });
}

std::string Window::Caption() const {
    return ApplyRead<std::string>(const_cast<Window*>(this),
                                  [this] { return FromQt(windowTitle()); });
}

void Window::SetBackground(const QPixmap& picture) {
    ApplyWrite(this, [this, picture] {
        background_ = picture;
        backgroundName_.clear();
        update();
    });
}

void Window::SetBackground(const std::string& pictureName) {
    ApplyWrite(this, [this, pictureName] {
        background_ = {};
        backgroundName_ = pictureName;
        update();
    });
}

void Window::AfterFirstPaint(std::function<void()> work) {
    afterFirstPaint_.push_back(std::move(work));
    if (painted_) {
        QTimer::singleShot(0, this, [this] { RunAfterFirstPaint(); });
    } else if (!firstPaintBoundSet_) {
        firstPaintBoundSet_ = true;
        QTimer::singleShot(kFirstPaintBound, this, [this] { RunAfterFirstPaint(); });
    }
}

void Window::RunAfterFirstPaint() {
    // Taken out first: a piece of work may add more.
    std::vector<std::function<void()>> work;
    work.swap(afterFirstPaint_);
    for (std::function<void()>& piece : work) {
        piece();
    }
}

void Window::paintEvent(QPaintEvent*) {
    if (!painted_) {
        painted_ = true;
        // Queued behind this paint: the backing store reaches the screen in the
        // same turn, after every control has drawn.
        QTimer::singleShot(0, this, [this] { RunAfterFirstPaint(); });
    }
    if (!backgroundName_.empty()) {
        background_ = LoadPicture(backgroundName_, size());
        backgroundName_.clear();
    }
    QPainter painter(this);
    if (background_.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), background_);
}

void Window::DragBy(QWidget* handle) {
    handle->installEventFilter(this);
}

void Window::BeginDrag(QPointF globalPosition) {
    // The window system moves the window with the pointer (X11 with a window
    // manager, Wayland); without one the window follows the pointer itself.
    if (QWindow* window = windowHandle(); window != nullptr && window->startSystemMove()) {
        return;
    }
    dragging_ = true;
    dragOffset_ = globalPosition.toPoint() - frameGeometry().topLeft();
}

void Window::ContinueDrag(QPointF globalPosition, Qt::MouseButtons buttons) {
    if (dragging_ && (buttons & Qt::LeftButton)) {
        move(globalPosition.toPoint() - dragOffset_);
    }
}

void Window::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        BeginDrag(event->globalPosition());
    }
    QWidget::mousePressEvent(event);
}

void Window::mouseMoveEvent(QMouseEvent* event) {
    ContinueDrag(event->globalPosition(), event->buttons());
    QWidget::mouseMoveEvent(event);
}

void Window::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

bool Window::eventFilter(QObject* watched, QEvent* event) {
    // A drag handle's own mouse events: taken here, so a title text never acts
    // as a pressed label.
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) {
                break;
            }
            BeginDrag(mouse->globalPosition());
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            ContinueDrag(mouse->globalPosition(), mouse->buttons());
            return dragging_;
        }
        case QEvent::MouseButtonRelease:
            if (dragging_) {
                dragging_ = false;
                return true;
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tamsor::toolkit
