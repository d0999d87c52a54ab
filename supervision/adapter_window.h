#pragma once
// The adapter picker: lists the machine's adapters by their friendly names in a
// drop-down, after a first row that blocks every network instead; OK with a
// chosen row is the only way to arm the kill-switch.
// Loaded once per run: later openings show the same list.
#include <functional>

#include "platform/adapters/adapters.h"
#include "platform/blocking/network_block.h"
#include "platform/toolkit/image_button.h"
#include "platform/toolkit/report_list.h"
#include "platform/toolkit/transparent_label.h"
#include "platform/toolkit/window.h"
#include "supervision/kill_switch_state.h"

namespace tamsor::supervision {

inline constexpr const char* kAdapterWindowCaption = "选择异常掉线要禁用的网卡";
inline constexpr const char* kNoAdapterChosen = "未选择网卡";
inline constexpr const char* kChooseAnAdapter = "请选择网卡";

class AdapterWindow : public toolkit::Window {
    Q_OBJECT
public:
    static constexpr QSize kSize{323, 197};

    struct Hooks {
        // OK with an adapter chosen: arms the kill-switch on the main window.
        std::function<void()> armKillSwitch;
    };

    // The first row offers the blocking mode, `block` tells whether it can run.
    AdapterWindow(KillSwitchValues& values, platform::Adapters& adapters,
                  platform::NetworkBlock& block, Hooks hooks);

    toolkit::TransparentLabel* 透明标签2;
    toolkit::TransparentLabel* 透明标签3;
    toolkit::TransparentLabel* 透明标签_说明;
    toolkit::TransparentLabel* 透明标签1;
    toolkit::TransparentLabel* 透明标签_已选网卡名称;
    toolkit::TransparentLabel* 透明标签_下拉框;
    toolkit::ImageButton* 超级按钮_确定;
    toolkit::ImageButton* 超级按钮_取消;
    toolkit::TransparentLabel* 透明标签_确定结果;
    toolkit::TransparentLabel* 透明标签_关闭;
    // Created after the buttons so that the opened list draws over them.
    toolkit::ReportList* 超级列表框_网卡列表;

protected:
    void OnCreate() override;
    // A close request from the system only hides it, as the close mark does.
    void closeEvent(QCloseEvent* event) override;

private:
    void StyleControls();
    void ToggleDropDown();
    void OnRowChosen(int row);
    void OnConfirm();

    KillSwitchValues& values_;
    platform::Adapters& adapters_;
    platform::NetworkBlock& block_;
    Hooks hooks_;
};

}  // namespace tamsor::supervision
