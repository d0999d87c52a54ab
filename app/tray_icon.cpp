#include "app/tray_icon.h"

#include <QEvent>

#include "platform/toolkit/pictures.h"

namespace tamsor::app {

TrayIcon::TrayIcon() : trayAvailable_(&QSystemTrayIcon::isSystemTrayAvailable) {
    trayCheck_.setInterval(kTrayCheckMs);
    connect(&trayCheck_, &QTimer::timeout, this, [this] { CheckTray(); });
}

void TrayIcon::Install(toolkit::Window& owner) {
    if (icon_) {
        return;
    }
    owner_ = &owner;
    owner_->installEventFilter(this);
    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setIcon(toolkit::LoadIcon());
    icon_->setToolTip(QStringLiteral("Tamsor"));
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
    icon_->show();
    trayWasThere_ = trayAvailable_();
    trayCheck_.start();
}

void TrayIcon::Remove() {
    trayCheck_.stop();
    if (icon_) {
        icon_->hide();
        icon_.reset();
    }
    if (owner_ != nullptr) {
        owner_->removeEventFilter(this);
    }
    owner_ = nullptr;
    hiddenToTray_ = false;
}

void TrayIcon::OnActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::DoubleClick || owner_ == nullptr) {
        return;
    }
    // A minimised window still counts as visible: only the visibility flips.
    if (owner_->IsVisible()) {
        HideToTray();
    } else {
        owner_->SetVisible(true);
    }
}

void TrayIcon::HideOwner() {
    if (owner_ == nullptr) {
        return;
    }
    if (icon_ && trayAvailable_()) {
        HideToTray();
    } else {
        owner_->SetMinimised(true);
    }
}

void TrayIcon::HideToTray() {
    hiddenToTray_ = true;
    owner_->SetVisible(false);
}

void TrayIcon::CheckTray() {
    if (!icon_) {
        return;
    }
    const bool trayIsThere = trayAvailable_();
    if (trayIsThere == trayWasThere_) {
        return;
    }
    trayWasThere_ = trayIsThere;
    if (trayIsThere) {
        // A new tray knows nothing of icons shown to the old one.
        icon_->hide();
        icon_->show();
    } else if (hiddenToTray_ && owner_ != nullptr && !owner_->IsVisible()) {
        owner_->SetVisible(true);
    }
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    // Shown by any way (sign-in, the confirm window's cancel): no longer waiting.
    if (watched == owner_ && event->type() == QEvent::Show) {
        hiddenToTray_ = false;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tamsor::app
