#include "platform/toolkit/caret_blink.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace tamsor::toolkit {

CaretBlinkTimeout::CaretBlinkTimeout(platform::Clock& clock, std::chrono::milliseconds timeout)
    : timeout_(timeout), flashTime_(QGuiApplication::styleHints()->cursorFlashTime()) {
    if (flashTime_ <= 0) {
        return;  // the caret never blinks: nothing to stop
    }
    timer_ = clock.MakeTimer([this] { Rest(); });
    timer_->Start(timeout_, true);
    QCoreApplication::instance()->installEventFilter(this);
}

CaretBlinkTimeout::~CaretBlinkTimeout() {
    if (timer_) {
        QCoreApplication::instance()->removeEventFilter(this);
        Wake();
    }
}

bool CaretBlinkTimeout::eventFilter(QObject* watched, QEvent* event) {
    // Input reaches widgets. Events for other objects may have been posted by a
    // worker (the window thread's wake-ups), and Qt's hand-over of them is out of
    // ThreadSanitizer's sight: they are left unread.
    if (!watched->isWidgetType()) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::InputMethod:
        case QEvent::FocusIn:
            // A key goes through here once for each widget it is offered to;
            // each restart of the spell costs next to nothing.
            Wake();
            timer_->Start(timeout_, true);
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void CaretBlinkTimeout::Rest() {
    resting_ = true;
    // Edit boxes stop their blink timers at once and draw the caret shown.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void CaretBlinkTimeout::Wake() {
    if (resting_) {
        resting_ = false;
        QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
    }
}

}  // namespace tamsor::toolkit
