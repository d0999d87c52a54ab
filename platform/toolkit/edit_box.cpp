#include "platform/toolkit/edit_box.h"

#include "platform/toolkit/text.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::toolkit {

EditBox::EditBox(QWidget* parent, const std::string& name, QRect geometry, const std::string& text)
    : QLineEdit(parent) {
    setObjectName(ToQt(name));
    setGeometry(geometry);
    setText(ToQt(text));
    connect(this, &QLineEdit::textChanged, this, [this] { Q_EMIT changed(); });
}

void EditBox::SetText(const std::string& text) {
    ApplyWrite(this, [this, text] { setText(ToQt(text)); });
}

std::string EditBox::Text() const {
    return ApplyRead<std::string>(const_cast<EditBox*>(this), [this] { return FromQt(text()); });
}

void EditBox::SetMasked(bool masked) {
    ApplyWrite(this, [this, masked] { setEchoMode(masked ? Password : Normal); });
}

}  // namespace tamsor::toolkit
