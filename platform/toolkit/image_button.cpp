#include "platform/toolkit/image_button.h"

#include <QPainter>

#include "platform/toolkit/accessible_text.h"
#include "platform/toolkit/pictures.h"
#include "platform/toolkit/text.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

ImageButton::ImageButton(QWidget* parent, const std::string& name, QRect geometry)
    : QAbstractButton(parent) {
    setObjectName(ToQt(name));
    setGeometry(geometry);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The text is in the pictures; screen readers get it from the name.
    setAccessibleName(ToQt(TextOfGivenName(name)));
}

void ImageButton::SetPictures(const Pictures& pictures) {
    ApplyWrite(this, [this, pictures] {
        pictures_ = {pictures.normal, pictures.hot, pictures.disabled, pictures.pressed};
        stem_.clear();
        update();
    });
}

void ImageButton::SetPictures(const std::string& stem, QSize size) {
    ApplyWrite(this, [this, stem, size] {
        pictures_ = {};
        stem_ = stem;
        stemSize_ = size;
        rendered_ = {};
        update();
    });
}

const QPixmap& ImageButton::Picture(Face face) {
    static constexpr const char* kSuffixes[] = {"_normal", "_hot", "_disabled", "_pressed"};
    const auto index = static_cast<size_t>(face);
    if (!stem_.empty() && !rendered_[index]) {
        rendered_[index] = true;
        pictures_[index] = LoadPicture(stem_ + kSuffixes[index], stemSize_);
    }
    return pictures_[index];
}

qint64 ImageButton::NormalPictureKey() const {
    return ApplyRead<qint64>(const_cast<ImageButton*>(this), [this] {
        return const_cast<ImageButton*>(this)->Picture(kNormal).cacheKey();
    });
}

void ImageButton::SetTag(const std::string& tag) {
    ApplyWrite(this, [this, tag] {
        tag_ = tag;
        // A tag says what a click does now (connect or hang up), as the face shows it.
        if (!tag.empty()) {
            setAccessibleName(ToQt(tag));
        }
    });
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
    // Only the face shown is asked for, so that a stem's others stay unrendered.
    const QPixmap* picture = nullptr;
    if (!isEnabled() && !Picture(kDisabled).isNull()) {
        picture = &Picture(kDisabled);
    } else if (isDown() && !Picture(kPressed).isNull()) {
        picture = &Picture(kPressed);
    } else if ((underMouse() || isDown()) && !Picture(kHot).isNull()) {
        picture = &Picture(kHot);
    } else {
        picture = &Picture(kNormal);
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
