#pragma once
// The tunnel protocol of the next dial: three radio marks, one value, saved at once.
#include <QPixmap>
#include <functional>
#include <string>

#include "platform/toolkit/picture_box.h"
#include "service/settings.h"
#include "vpn/connection_values.h"

namespace tamsor::vpn {

class ProtocolChoice {
public:
    struct Marks {
        toolkit::PictureBox* pptp;
        toolkit::PictureBox* l2tp;
        toolkit::PictureBox* sstp;
        QPixmap selected;
        QPixmap unselected;
    };

    ProtocolChoice(ConnectionValues& values, std::function<service::Settings()> settings,
                   Marks marks);

    // Makes `text` current (empty means "SSTP"), saves it and redraws the marks;
    // a text other than the three is kept and saved, and the marks stay as they are.
    void SetProtocol(const std::string& text);

    // The protocol the main window opens with: the saved one ("PPTP" when none),
    // or "SSTP" whatever was saved when the saved line mode is the static one.
    static std::string Restored(const service::Settings& settings);

    // `changed` is called after each SetProtocol.
    void OnChanged(std::function<void()> changed) { changed_ = std::move(changed); }

private:
    ConnectionValues& values_;
    std::function<service::Settings()> settings_;
    Marks marks_;
    std::function<void()> changed_;
};

}  // namespace tamsor::vpn
