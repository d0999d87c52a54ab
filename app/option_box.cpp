#include "app/option_box.h"

#include "platform/toolkit/pictures.h"

namespace tamsor::app {

OptionBox::OptionBox(QWidget* parent, const std::string& boxName, QRect boxGeometry,
                     const std::string& labelName, QRect labelGeometry, const std::string& caption)
    : box(new toolkit::PictureBox(parent, boxName, boxGeometry)),
      label(new toolkit::TransparentLabel(parent, labelName, labelGeometry, caption)) {
    Set(false);
    // The label lies over the box and takes the clicks.
    label->raise();
    label->setCursor(Qt::PointingHandCursor);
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
