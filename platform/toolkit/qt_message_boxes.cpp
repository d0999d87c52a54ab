#include "platform/toolkit/qt_message_boxes.h"

#include <QApplication>
#include <QMessageBox>

#include "platform/toolkit/pictures.h"
#include "platform/toolkit/shown_text.h"
#include "platform/toolkit/text.h"
#include "platform/toolkit/window_thread.h"

namespace tamsor::platform {

void QtMessageBoxes::Show(const std::string& title, const std::string& text, MessageIcon icon) {
    toolkit::CallOnWindowThread([&] {
        QMessageBox box(icon == MessageIcon::Error     ? QMessageBox::Critical
                        : icon == MessageIcon::Warning ? QMessageBox::Warning
                                                       : QMessageBox::Information,
                        toolkit::ToQt(title), toolkit::ShownText(text), QMessageBox::Ok,
                        // Centred over the window the user is looking at, if any.
                        QApplication::activeWindow());
        // Messages carry paths and reports, never markup of ours.
        box.setTextFormat(Qt::PlainText);
        box.setWindowIcon(toolkit::LoadIcon());
        box.exec();
    });
}

}  // namespace tamsor::platform
