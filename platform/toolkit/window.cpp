#include "platform/toolkit/window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "platform/toolkit/initial_state_hint.h"
#include "platform/toolkit/pictures.h"
#include "platform/toolkit/text.h"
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
    // A window restored through the window manager may keep the minimised mark
    // in Qt's state, and a window mapped with it comes back iconic.
    if (windowState() & Qt::WindowMinimized) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
    if (!isVisible()) {
        Place();
    }
    show();
    raise();
    activateWindow();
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
        setWindowState(minimised ? (windowState() | Qt::WindowMinimized)
                                 : (windowState() & ~Qt::WindowMinimized));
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

void Window::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void Window::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragOffset_);
    }
    QWidget::mouseMoveEvent(event);
}

void Window::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

}  // namespace tamsor::toolkit
