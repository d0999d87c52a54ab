#pragma once
// The tick box of every option: a 15 × 15 picture whose tag holds "yes" or "no",
// with a transparent label over its caption that takes the clicks.
#include <string>

#include "platform/toolkit/picture_box.h"
#include "platform/toolkit/transparent_label.h"

namespace tamsor::app {

class OptionBox {
public:
    OptionBox(QWidget* parent, const std::string& boxName, QRect boxGeometry,
              const std::string& labelName, QRect labelGeometry, const std::string& caption = {});

    // "no" becomes "yes" and "yes" becomes "no", with the matching picture; any
    // other tag stays. Returns the new tag, or empty when nothing changed.
    std::string Toggle();
    // Sets the tag and the matching picture.
    void Set(bool ticked);
    std::string Tag() const { return box->Tag(); }
    bool IsTicked() const { return box->Tag() == "yes"; }

    toolkit::PictureBox* box;
    toolkit::TransparentLabel* label;
};

}  // namespace tamsor::app
