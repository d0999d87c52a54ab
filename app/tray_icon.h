#pragma once
// The notification-area icon of the main window: shown from the main window's
// opening to the end of the process. On an XEmbed tray a double click hides a
// visible main window and shows a hidden one, and single clicks do nothing; a
// StatusNotifierItem host never double clicks, so there its activation (one
// click) does the same. Either way the icon's menu shows or hides the window
// and asks to exit, as the window's own close mark does.
//
// A hidden window can only come back through the icon, so the icon follows the
// tray: with no tray the window is minimised instead of hidden, a window hidden
// to the tray is shown again when the tray goes away, and the icon is put back
// when a tray appears again (a restarted panel).
#include <QAction>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "platform/toolkit/window.h"

namespace tamsor::app {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    using Availability = std::function<bool()>;
    using Request = std::function<void()>;
    // How often the icon looks whether a tray is there. A tray that restarts
    // takes seconds itself; a program that runs all day should not wake for it
    // every second.
    static constexpr int kTrayCheckMs = 5000;

    TrayIcon();

    // Adds the icon, owned by `owner`, with the picture and tip of ShowTunnel
    // (the program's icon and "Tamsor" before any).
    void Install(toolkit::Window& owner);
    void Remove();
    bool IsShown() const { return icon_ != nullptr && icon_->isVisible(); }
    QString Tip() const { return icon_ ? icon_->toolTip() : QString(); }

    // What the icon shows of the tunnel: a picture of assets/ and the tip; kept
    // for an icon installed later.
    void ShowTunnel(const std::string& picture, const std::string& tip);
    const std::string& Picture() const { return picture_; }
    // Adds the checkable menu item of the notification after each new IP, ticked
    // as `on`; `toggled` gets each change. Once.
    void OfferNewIpNotice(bool on, std::function<void(bool)> toggled);
    QAction* NewIpNotice() { return newIpNotice_; }
    QRect IconGeometry() const { return icon_ ? icon_->geometry() : QRect(); }

    // What the icon does with a mouse action on it.
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

    // The icon's menu: show or hide the owner (its text follows the owner), and exit.
    QMenu& Menu() { return menu_; }
    // What the menu's exit runs: the confirm window's question, as the owner's close.
    void SetExitRequest(Request exit) { exitRequest_ = std::move(exit); }

    // Takes the owner off the screen: hidden when a tray can bring it back,
    // minimised when there is none.
    void HideOwner();

    // Follows the tray's coming and going; runs every kTrayCheckMs while the
    // icon is installed.
    void CheckTray();

    // Where the answer "is there a tray" comes from; the system's by default.
    void SetTrayAvailability(Availability available) { trayAvailable_ = std::move(available); }
    // Where the answer "is the tray a StatusNotifierItem host" comes from, asked
    // when the icon is installed; the session bus's by default.
    void SetStatusNotifierHost(Availability present) { statusNotifierHost_ = std::move(present); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void HideToTray();
    void ToggleOwner();
    void UpdateMenu();

    Availability trayAvailable_;
    Availability statusNotifierHost_;
    bool statusNotifier_ = false;
    Request exitRequest_;
    QMenu menu_;
    QAction* showOrHide_;
    QAction* newIpNotice_ = nullptr;
    QAction* exit_;
    std::string picture_ = "icon";
    std::string tip_ = "Tamsor";
    std::unique_ptr<QSystemTrayIcon> icon_;
    toolkit::Window* owner_ = nullptr;
    QTimer trayCheck_;
    bool trayWasThere_ = false;
    // The owner was hidden by the icon's way and waits for it to come back.
    bool hiddenToTray_ = false;
};

}  // namespace tamsor::app
