#include "app/main_window_parts.h"

namespace tamsor::app {

namespace {

toolkit::ImageButton::Pictures ButtonPictures(const std::string& name, QSize size) {
    return {toolkit::LoadPicture(name + "_normal", size), toolkit::LoadPicture(name + "_hot", size),
            toolkit::LoadPicture(name + "_disabled", size), {}};
}

}  // namespace

MainWindow::Parts::Parts(MainWindow& window, Process& process)
    : protocol(process.windowValues, [&process] { return SettingsOf(process); },
               {window.图片框_PPTP, window.图片框_L2TP, window.图片框_SSTP,
                toolkit::LoadPicture("radio_selected", {15, 15}),
                toolkit::LoadPicture("radio_unselected", {15, 15})}),
      connectFaces{ButtonPictures("button_disconnect", {140, 34}),
                   ButtonPictures("button_connect", {140, 34})} {
    for (auto [mark, label, text] :
         {std::tuple{window.图片框_PPTP, window.透明标签_PPTP, "PPTP"},
          std::tuple{window.图片框_L2TP, window.透明标签_L2TP, "L2TP"},
          std::tuple{window.图片框_SSTP, window.透明标签_SSTP, "SSTP"}}) {
        const std::string protocolText = text;
        QObject::connect(mark, &toolkit::PictureBox::pressed, &window,
                         [this, protocolText] { protocol.SetProtocol(protocolText); });
        QObject::connect(label, &toolkit::TransparentLabel::pressed, &window,
                         [this, protocolText] { protocol.SetProtocol(protocolText); });
    }
    window.超级按钮_切换IP->SetPictures(ButtonPictures("button_switch_ip", {140, 34}));
}

}  // namespace tamsor::app

namespace tamsor::app {

void MainWindow::Parts::SwitchLineMode(const std::string&) {}

void MainWindow::Parts::StartDelayedRefill(int) {}

}  // namespace tamsor::app
