#include "app/tray_icon.h"

#include <QEvent>

#include "app/tray_texts.h"
#include "platform/toolkit/pictures.h"
#include "platform/toolkit/status_notifier_host.h"
#include "platform/toolkit/text.h"

namespace tamsor::app {

TrayIcon::TrayIcon()
    : trayAvailable_(&QSystemTrayIcon::isSystemTrayAvailable),
      statusNotifierHost_(&toolkit::StatusNotifierHostPresent),
      showOrHide_(menu_.addAction(toolkit::ToQt(tray_texts::kShowMainWindow))),
      exit_(menu_.addAction(toolkit::ToQt(tray_texts::kExit))) {
    menu_.setObjectName(QStringLiteral("TrayMenu"));
    trayCheck_.setInterval(kTrayCheckMs);
    connect(&trayCheck_, &QTimer::timeout, this, [this] { CheckTray(); });
    connect(showOrHide_, &QAction::triggered, this, [this] { ToggleOwner(); });
    connect(exit_, &QAction::triggered, this, [this] {
        if (owner_ != nullptr && exitRequest_) {
            exitRequest_();
        }
    });
    // Hosts that ask before they show the menu get the text of this moment.
    connect(&menu_, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
}

void TrayIcon::Install(toolkit::Window& owner) {
    if (icon_) {
        return;
    }
    owner_ = &owner;
    owner_->installEventFilter(this);
    // Asked before the icon is made, as the toolkit decides then where it goes.
    statusNotifier_ = statusNotifierHost_();
    UpdateMenu();
    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setContextMenu(&menu_);
    icon_->setIcon(toolkit::LoadIcon(picture_));
    icon_->setToolTip(toolkit::ToQt(tip_));
    connect(icon_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { OnActivated(reason); });
    icon_->show();
    trayWasThere_ = trayAvailable_();
    trayCheck_.start();
}

void TrayIcon::ShowTunnel(const std::string& picture, const std::string& tip) {
    if (picture != picture_ && icon_) {
        icon_->setIcon(toolkit::LoadIcon(picture));
    }
    if (tip != tip_ && icon_) {
        icon_->setToolTip(toolkit::ToQt(tip));
    }
    picture_ = picture;
    tip_ = tip;
}

void TrayIcon::OfferNewIpNotice(bool on, std::function<void(bool)> toggled) {
    if (newIpNotice_ != nullptr) {
        return;
    }
    newIpNotice_ = new QAction(toolkit::ToQt(tray_texts::kNotifyNewIp), &menu_);
    newIpNotice_->setCheckable(true);
    newIpNotice_->setChecked(on);
    menu_.insertAction(exit_, newIpNotice_);
    connect(newIpNotice_, &QAction::toggled, this, std::move(toggled));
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
    // An XEmbed tray sends Trigger for each press of a double click too: there
    // only the double click counts.
    if (reason == QSystemTrayIcon::DoubleClick ||
        (reason == QSystemTrayIcon::Trigger && statusNotifier_)) {
        ToggleOwner();
    }
}

void TrayIcon::ToggleOwner() {
    if (owner_ == nullptr) {
        return;
    }
    // A minimised window still counts as visible: only the visibility flips.
    if (owner_->IsVisible()) {
        HideToTray();
    } else {
        owner_->SetVisible(true);
    }
}

void TrayIcon::UpdateMenu() {
    const bool shown = owner_ != nullptr && owner_->isVisible();
    showOrHide_->setText(
        toolkit::ToQt(shown ? tray_texts::kHideMainWindow : tray_texts::kShowMainWindow));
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
    if (watched == owner_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        UpdateMenu();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tamsor::app
