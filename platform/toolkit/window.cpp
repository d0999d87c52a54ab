#include "platform/toolkit/window.h"

#include <QMouseEvent>
#include <QPainter>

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

void Window::ShowNormalRaised() {
    // A window that the window manager restored (from the taskbar) keeps the
    // minimised mark in Qt's state, and a window mapped with it comes back
    // iconic: the user would see nothing. Shown, a window is always normal.
    setWindowState(windowState() & ~Qt::WindowMinimized);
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
        update();
    });
}

void Window::paintEvent(QPaintEvent*) {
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
