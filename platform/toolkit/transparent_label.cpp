/*
 * Shows a label's text as plain text, shortened by ShownText, while the full text is kept for
 * Text(). SetText and the visibility calls go through ApplyWrite and ApplyRead, and the
 * constructor calls Show directly. A left-button press is accepted and emitted as pressed; other
 * buttons go to QLabel's own handling.
 */
#include "platform/toolkit/transparent_label.h"

#include <QMouseEvent>

#include "platform/toolkit/shown_text.h"
#include "platform/toolkit/text.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

TransparentLabel::TransparentLabel(QWidget* parent, const std::string& name, QRect geometry,
                                   const std::string& text)
    : QLabel(parent) {
    setObjectName(ToQt(name));
    setGeometry(geometry);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    // Plain text, so a reply containing tags is shown as written, never as markup.
    setTextFormat(Qt::PlainText);
    Show(text);
}

void TransparentLabel::SetText(const std::string& text) {
    ApplyWrite(this, [this, text] { Show(text); });
}

std::string TransparentLabel::Text() const {
    return ApplyRead<std::string>(const_cast<TransparentLabel*>(this), [this] { return text_; });
}

void TransparentLabel::Show(const std::string& text) {
    // Kept whole, so Text() returns exactly what was set, not the shortened screen form.
    text_ = text;
    setText(ShownText(text));
}

void TransparentLabel::SetVisible(bool visible) {
    ApplyWrite(this, [this, visible] { setVisible(visible); });
}

bool TransparentLabel::IsVisible() const {
    return ApplyRead<bool>(const_cast<TransparentLabel*>(this), [this] { return isVisible(); });
}

void TransparentLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        Q_EMIT pressed();
        return;
    }
    QLabel::mousePressEvent(event);
}

}  // namespace tamsor::toolkit
