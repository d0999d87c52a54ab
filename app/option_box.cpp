#include "app/option_box.h"

#include "platform/toolkit/accessible_text.h"
#include "platform/toolkit/pictures.h"
#include "platform/toolkit/text.h"

namespace tamsor::app {

OptionBox::OptionBox(QWidget* parent, const std::string& boxName, QRect boxGeometry,
                     const std::string& labelName, QRect labelGeometry, const std::string& caption)
    : box(new toolkit::PictureBox(parent, boxName, boxGeometry)),
      label(new toolkit::TransparentLabel(parent, labelName, labelGeometry, caption)) {
    Set(false);
    // The label lies over the box and takes the clicks.
    label->raise();
    label->setCursor(Qt::PointingHandCursor);
    // Screen readers announce the option by its text: the caption, or where the
    // text is drawn in the window's picture, the label's given name.
    const size_t start = caption.find_first_not_of(' ');
    const std::string text =
        start == std::string::npos ? toolkit::TextOfGivenName(labelName) : caption.substr(start);
    box->setAccessibleName(toolkit::ToQt(text));
    label->setAccessibleName(toolkit::ToQt(text));
}

std::string OptionBox::Toggle() {
    const std::string tag = box->Tag();
    if (tag == "no") {
        Set(true);
        return "yes";
    }
    if (tag == "yes") {
        Set(false);
        return "no";
    }
    return {};
}

void OptionBox::Set(bool ticked) {
    box->SetTag(ticked ? "yes" : "no");
    box->SetPicture(
        toolkit::LoadPicture(ticked ? "checkbox_checked" : "checkbox_unchecked", {15, 15}));
}

}  // namespace tamsor::app
