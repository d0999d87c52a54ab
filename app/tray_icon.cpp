#include "app/tray_icon.h"

#include "platform/toolkit/pictures.h"

namespace tamsor::app {

void TrayIcon::Install(toolkit::Window& owner) {
    if (icon_) {
        return;
    }
    owner_ = &owner;
    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setIcon(toolkit::LoadIcon());
    icon_->setToolTip(QStringLiteral("Tamsor"));
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
    icon_->show();
}

void TrayIcon::Remove() {
    if (icon_) {
        icon_->hide();
        icon_.reset();
    }
    owner_ = nullptr;
}

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::DoubleClick || owner_ == nullptr) {
        return;
    }
    // A minimised window still counts as visible: only the visibility flips.
    owner_->SetVisible(!owner_->IsVisible());
}

}  // namespace tamsor::app
