#pragma once
#include <functional>

#include "app/option_box.h"
#include "app/process.h"
#include "platform/toolkit/edit_box.h"
#include "platform/toolkit/image_button.h"
#include "platform/toolkit/picture_box.h"
#include "platform/toolkit/report_list.h"
#include "platform/toolkit/timer.h"
#include "platform/toolkit/transparent_label.h"
#include "platform/toolkit/window.h"
#include "vpn/connection_panel.h"

namespace tamsor::lines {
class LineListView;
}

namespace tamsor::app {

// The working window. This class lays out its controls and owns the frame's
// handlers (opening, minimise, exit and logout); the line list, the protocol
// marks, the connect buttons and the options are served by their own modules,
// which the window wires to its controls.
class MainWindow : public toolkit::Window {
    Q_OBJECT
public:
    static constexpr QSize kSize{929, 604};

    struct Hooks {
        // Shows the confirm window with the question in confirmPrompt.
        std::function<void()> requestConfirm;
        // Puts the notification-area icon on this window.
        std::function<void()> installTrayIcon;
        // Opens the adapter picker of the kill-switch.
        std::function<void()> openAdapterWindow;
        // Takes the window off the screen after a connect: hidden to the tray,
        // or minimised when there is no tray to bring it back.
        std::function<void()> hideAfterConnect;
        // Opens the IP history.
        std::function<void()> openHistoryWindow;
    };

    MainWindow(Process& process, Hooks hooks);

    // Asks whether to exit, as the close mark does (the tray icon's exit).
    void RequestExit();
    ~MainWindow() override;

    // The connect and switch-IP handlers, for the reconnect policies and the
    // kill-switch.
    vpn::ConnectionPanel& Connection();
    // The kill-switch has hung up a dropped tunnel and its cut is still to come.
    bool CuttingAfterDrop() const;
    // The line list, for scripts that list the lines and pick one.
    lines::LineListView& LineView();
    // OK in the adapter picker with an adapter chosen.
    void ArmKillSwitch();
    // The effect of minimise-after-connect.
    void HideAfterConnect();
    // The automatic reconnect waits out its pause before the next attempt.
    bool ReconnectWaiting() const;

    toolkit::TransparentLabel* 透明标签_窗口标题;
    toolkit::TransparentLabel* 透明标签_最小化;
    toolkit::TransparentLabel* 透明标签_关闭;
    toolkit::TransparentLabel* 透明标签_帐号;
    toolkit::TransparentLabel* 透明标签_到期时间_内容;
    toolkit::TransparentLabel* 透明标签_注销;
    toolkit::TransparentLabel* 透明标签_动态线路;
    toolkit::PictureBox* 图片框_动态线路;
    toolkit::TransparentLabel* 透明标签_静态线路;
    toolkit::PictureBox* 图片框_静态线路;
    toolkit::TransparentLabel* 透明标签_省份已选;
    toolkit::TransparentLabel* 透明标签_省份下拉按钮;
    toolkit::EditBox* 编辑框_搜索;
    toolkit::TransparentLabel* 透明标签_搜索;
    toolkit::TransparentLabel* 透明标签_测延迟;
    toolkit::TransparentLabel* 透明标签_省份;
    toolkit::TransparentLabel* 透明标签_城市;
    toolkit::TransparentLabel* 透明标签_运营商;
    toolkit::TransparentLabel* 透明标签_延迟;
    toolkit::TransparentLabel* 透明标签_状态;
    toolkit::ReportList* 超级列表框_节点列表;
    toolkit::TransparentLabel* 透明标签_已选线路;
    toolkit::TransparentLabel* 透明标签_当前IP;
    toolkit::TransparentLabel* 透明标签_归属地;
    toolkit::ImageButton* 超级按钮_连接;
    toolkit::ImageButton* 超级按钮_切换IP;
    toolkit::TransparentLabel* 透明标签_当前线路;
    toolkit::TransparentLabel* 透明标签_连接状态;
    toolkit::PictureBox* 图片框_PPTP;
    toolkit::TransparentLabel* 透明标签_PPTP;
    toolkit::PictureBox* 图片框_L2TP;
    toolkit::TransparentLabel* 透明标签_L2TP;
    toolkit::PictureBox* 图片框_SSTP;
    toolkit::TransparentLabel* 透明标签_SSTP;
    OptionBox scheduledReconnectBox;  // 图片框_定时重连, 透明标签_是否定时重连
    toolkit::EditBox* 编辑框_定时重连秒数;
    toolkit::TransparentLabel* 透明标签_定时重连错误提示;
    OptionBox autoReconnectBox;  // 图片框_掉线自动重连, 透明标签_掉线自动重连
    OptionBox killSwitchBox;  // 图片框_异常掉线禁止网卡, 透明标签_异常掉线禁止网卡
    toolkit::TransparentLabel* 透明标签_恢复网卡;
    OptionBox minimiseAfterConnectBox;  // 图片框_连接成功最小化, 透明标签_连接成功后自动最小化
    OptionBox startWithSystemBox;  // 图片框_开机启动, 透明标签_电脑开机自动开启软件
    OptionBox ensureNewIpBox;  // 图片框_切换后确保新IP, 透明标签_切换后确保新IP
    toolkit::TransparentLabel* 透明标签_IP记录;
    // Created after the list so that it draws over it when opened.
    toolkit::ReportList* 超级列表框_省份;
    toolkit::Timer* 时钟_掉线自动重连;
    toolkit::Timer* 时钟_定时重连;
    toolkit::Timer* 时钟_异常掉线禁用网卡;

protected:
    void OnCreate() override;
    // A close request from the system asks, as the close mark does.
    void closeEvent(QCloseEvent* event) override;

private:
    struct Parts;

    void StyleControls();
    void RequestConfirm(const char* prompt);
    void OnStartWithSystemPressed();
    void RegisterStartWithSystem();

    Process& process_;
    Hooks hooks_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tamsor::app
