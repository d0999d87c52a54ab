#pragma once
// The kill-switch on the main window: its option box, its watcher timer and the
// restore label. Armed only by OK in the adapter window; on an abnormal drop it
// hangs up and disables the chosen adapter once, which stays disabled until the
// user restores it. In the blocking mode it holds the network block while a
// tunnel is up instead, so that the drop finds everything but the tunnel's way
// blocked already; the block stays until the restore label or a disarm lifts it,
// also across a program that died. The status tells what the system then reports: a cut that
// did not take, or a restore that did not, is said so with the reason.
#include <QObject>
#include <functional>

#include "platform/adapters/adapters.h"
#include "platform/remote_access/remote_access.h"
#include "platform/toolkit/picture_box.h"
#include "platform/toolkit/timer.h"
#include "platform/toolkit/transparent_label.h"
#include "service/settings.h"
#include "supervision/kill_switch_state.h"
#include "vpn/connection_panel.h"
#include "vpn/dialer_state.h"

namespace tamsor::supervision {

class KillSwitch : public QObject {
    Q_OBJECT
public:
    struct Controls {
        toolkit::PictureBox* box;                 // 图片框_异常掉线禁止网卡
        toolkit::TransparentLabel* toggleLabel;   // 透明标签_异常掉线禁止网卡
        toolkit::TransparentLabel* restoreLabel;  // 透明标签_恢复网卡
        toolkit::Timer* watcher;                  // 时钟_异常掉线禁用网卡
        toolkit::TransparentLabel* status;        // 透明标签_连接状态
        toolkit::TransparentLabel* currentIp;     // 透明标签_当前IP
        toolkit::TransparentLabel* location;      // 透明标签_归属地
    };
    struct Services {
        KillSwitchValues& values;
        platform::RemoteAccess& remoteAccess;
        platform::Adapters& adapters;
        platform::NetworkBlock& block;
        vpn::DialerState& dialer;
        // The connect button's handlers: the drop test and the button's refresh.
        vpn::ConnectionPanel& connection;
        std::function<service::Settings()> settings;
        // Ticks or unticks the option box: its tag and its picture together.
        std::function<void(bool)> setBoxTicked;
        // Opens the adapter window and makes it visible.
        std::function<void()> openAdapterWindow;
    };

    KillSwitch(Controls controls, Services services);
    ~KillSwitch() override;
    KillSwitch(const KillSwitch&) = delete;
    KillSwitch& operator=(const KillSwitch&) = delete;

    // The press on the option's label: opens the picker when off, disarms when on.
    void Toggled();
    // The watcher's period event. On a drop it hangs up at once and cuts once
    // the hang-up has had its 10 ms; the window runs meanwhile.
    void Tick();
    // A drop's hang-up is done and its cut still to come.
    bool Cutting() const { return cutting_; }
    // The press on the restore label: enables the adapter, armed or not, and says
    // in the status whether it is back.
    void RestoreClicked();
    // OK in the adapter window with an adapter chosen.
    void Arm();
    // The main window opens with the kill-switch saved as armed.
    void RestoreArmed();
    // The main window opens: a block an earlier run left in place is shown, and
    // the restore label lifts it.
    void ShowLeftBlock();
    // The system's block may have changed under the program (lifted by
    // `tamsorctl killswitch off` or another client): what shows it is read afresh.
    void BlockChangedOutside();

private:
    // The window says the network is blocked: fired in the blocking mode, or
    // showing a block an earlier run left.
    bool ShowsBlock() const;
    // Armed in the blocking mode: the block is held while a tunnel is up, and
    // lifted after a hang-up the user asked for.
    void FollowTunnel();
    void FollowBlock();
    // The drop's cut in the current mode: done, or why not.
    AdapterAdminResult Cut();
    // The second half of a drop's tick: the cut and what the window shows of it.
    void CutAfterHangUp();

    Controls controls_;
    Services services_;
    // From a drop's hang-up to its cut: the ticks and hints that come meanwhile
    // leave the drop to it, so the adapter is disabled once.
    bool cutting_ = false;
    toolkit::Timer settleTimer_;
    // The tunnel's change is being followed (the block held or lifted).
    bool following_ = false;
};

}  // namespace tamsor::supervision
