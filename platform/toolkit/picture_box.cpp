/*
 * A label that shows a picture stretched to its geometry over a see-through background, and keeps
 * a tag text. Each setter hands its change to ApplyWrite and each getter reads through ApplyRead,
 * so the pixmap, tag and visibility are only touched inside those calls. A left press is accepted
 * and reported as pressed; any other button goes on to QLabel.
 */
#include "platform/toolkit/picture_box.h"

#include <QMouseEvent>

#include "platform/toolkit/text.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

PictureBox::PictureBox(QWidget* parent, const std::string& name, QRect geometry) : QLabel(parent) {
    setObjectName(ToQt(name));
    setGeometry(geometry);
    setAttribute(Qt::WA_TranslucentBackground);
    // Scaled contents stretch every pixmap to the box's geometry, not to the pixmap's own size.
    setScaledContents(true);
}

void PictureBox::SetPicture(const QPixmap& picture) {
    ApplyWrite(this, [this, picture] { setPixmap(picture); });
}

qint64 PictureBox::PictureKey() const {
    return ApplyRead<qint64>(const_cast<PictureBox*>(this), [this] { return pixmap().cacheKey(); });
}

void PictureBox::SetTag(const std::string& tag) {
    ApplyWrite(this, [this, tag] { tag_ = tag; });
}

std::string PictureBox::Tag() const {
    return ApplyRead<std::string>(const_cast<PictureBox*>(this), [this] { return tag_; });
}

void PictureBox::SetVisible(bool visible) {
    ApplyWrite(this, [this, visible] { setVisible(visible); });
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        Q_EMIT pressed();
        return;
    }
    QLabel::mousePressEvent(event);
}

}  // namespace tamsor::toolkit
