#pragma once
// The notification-area icon of the main window: shown from the main window's
// opening to the end of the process; a double click hides a visible main window
// and shows a hidden one. Single clicks and the right button do nothing.
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

#include "platform/toolkit/window.h"

namespace tamsor::app {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon() = default;

    // Adds the icon with the tip "Tamsor" and the program's icon, owned by `owner`.
    void Install(toolkit::Window& owner);
    void Remove();
    bool IsShown() const { return icon_ != nullptr && icon_->isVisible(); }
    QString Tip() const { return icon_ ? icon_->toolTip() : QString(); }

    // What the icon does with a mouse action on it.
    void OnActivated(QSystemTrayIcon::ActivationReason reason);

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    toolkit::Window* owner_ = nullptr;
};

}  // namespace tamsor::app
