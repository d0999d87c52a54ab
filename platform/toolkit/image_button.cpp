#include "platform/toolkit/image_button.h"

#include <QPainter>

#include "platform/toolkit/text.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

ImageButton::ImageButton(QWidget* parent, const std::string& name, QRect geometry)
    : QAbstractButton(parent) {
    setObjectName(ToQt(name));
    setGeometry(geometry);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void ImageButton::SetPictures(const Pictures& pictures) {
    ApplyWrite(this, [this, pictures] {
        pictures_ = pictures;
        update();
    });
}

qint64 ImageButton::NormalPictureKey() const {
    return ApplyRead<qint64>(const_cast<ImageButton*>(this),
                             [this] { return pictures_.normal.cacheKey(); });
}

void ImageButton::SetTag(const std::string& tag) {
    ApplyWrite(this, [this, tag] { tag_ = tag; });
}

std::string ImageButton::Tag() const {
    return ApplyRead<std::string>(const_cast<ImageButton*>(this), [this] { return tag_; });
}

void ImageButton::SetCaption(const std::string& caption) {
    ApplyWrite(this, [this, caption] { setText(ToQt(caption)); });
}

std::string ImageButton::Caption() const {
    return ApplyRead<std::string>(const_cast<ImageButton*>(this),
                                  [this] { return FromQt(text()); });
}

void ImageButton::SetEnabled(bool enabled) {
    ApplyWrite(this, [this, enabled] { setEnabled(enabled); });
}

bool ImageButton::IsEnabled() const {
    return ApplyRead<bool>(const_cast<ImageButton*>(this), [this] { return isEnabled(); });
}

void ImageButton::paintEvent(QPaintEvent*) {
    const QPixmap* picture = &pictures_.normal;
    if (!isEnabled() && !pictures_.disabled.isNull()) {
        picture = &pictures_.disabled;
    } else if (isDown() && !pictures_.pressed.isNull()) {
        picture = &pictures_.pressed;
    } else if ((underMouse() || isDown()) && !pictures_.hot.isNull()) {
        picture = &pictures_.hot;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!picture->isNull()) {
        painter.drawPixmap(rect(), *picture);
    }
    if (!text().isEmpty()) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
}

void ImageButton::enterEvent(QEnterEvent* event) {
    update();
    QAbstractButton::enterEvent(event);
}

void ImageButton::leaveEvent(QEvent* event) {
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace tamsor::toolkit
