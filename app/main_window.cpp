/*
 * Builds the main window. Each control is made at a fixed pixel rectangle in the constructor, then
 * styled by StyleControls. After that the window hands itself to Parts, which holds the line list
 * view, the connection panel and the kill switch that the accessors return. The close control, a
 * system close and log-out all go through RequestConfirm. RequestConfirm leaves the chosen prompt
 * in the process's shared window values and calls the requestConfirm hook, so nothing ends or logs
 * out until that path answers.
 */
#include "app/main_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include "app/main_window_parts.h"

#include "app/main_window_texts.h"
#include "platform/toolkit/pictures.h"

namespace tamsor::app {

namespace {
using toolkit::EditBox;
using toolkit::ImageButton;
using toolkit::PictureBox;
using toolkit::ReportList;
using toolkit::Timer;
using toolkit::TransparentLabel;
}  // namespace

// Every control is created with this window as its parent at an absolute rectangle in window
// pixels, so moving one means changing its numbers here. The three timers are given the process's
// clock.
MainWindow::MainWindow(Process& process, Hooks hooks)
    : Window("MainWindow", kSize),
      透明标签_窗口标题(
          new TransparentLabel(this, "透明标签_窗口标题", {49, 10, 134, 24}, "  Tamsor v3.3")),
      透明标签_最小化(new TransparentLabel(this, "透明标签_最小化", {860, 10, 21, 24})),
      透明标签_关闭(new TransparentLabel(this, "透明标签_关闭", {894, 9, 28, 24})),
      透明标签_帐号(new TransparentLabel(this, "透明标签_帐号", {69, 115, 76, 24})),
      透明标签_到期时间_内容(
          new TransparentLabel(this, "透明标签_到期时间_内容", {41, 191, 116, 22})),
      透明标签_注销(new TransparentLabel(this, "透明标签_注销", {68, 150, 79, 24})),
      透明标签_动态线路(new TransparentLabel(this, "透明标签_动态线路", {278, 12, 70, 20})),
      图片框_动态线路(new PictureBox(this, "图片框_动态线路", {276, 14, 15, 15})),
      透明标签_静态线路(new TransparentLabel(this, "透明标签_静态线路", {380, 13, 70, 20})),
      图片框_静态线路(new PictureBox(this, "图片框_静态线路", {376, 14, 15, 15})),
      透明标签_省份已选(new TransparentLabel(this, "透明标签_省份已选", {534, 16, 56, 16}, "全部")),
      透明标签_省份下拉按钮(new TransparentLabel(this, "透明标签_省份下拉按钮", {595, 15, 16, 17})),
      编辑框_搜索(new EditBox(this, "编辑框_搜索", {648, 12, 110, 23})),
      透明标签_搜索(new TransparentLabel(this, "透明标签_搜索", {763, 10, 39, 24})),
      // Beside the search: measures the lines' latency now.
      透明标签_测延迟(new TransparentLabel(this, "透明标签_测延迟", {806, 10, 24, 24}, "↻")),
      透明标签_省份(new TransparentLabel(this, "透明标签_省份", {256, 56, 40, 16}, "省份")),
      透明标签_城市(new TransparentLabel(this, "透明标签_城市", {397, 56, 40, 16}, "城市")),
      // Each heading sits over its column: the city column gave the latency one room.
      透明标签_运营商(new TransparentLabel(this, "透明标签_运营商", {606, 56, 40, 16}, "运营商")),
      透明标签_延迟(new TransparentLabel(this, "透明标签_延迟", {746, 56, 40, 16}, "延迟")),
      透明标签_状态(new TransparentLabel(this, "透明标签_状态", {815, 56, 40, 16}, "状态")),
      超级列表框_节点列表(new ReportList(this, "超级列表框_节点列表", {240, 77, 688, 363})),
      透明标签_已选线路(
          new TransparentLabel(this, "透明标签_已选线路", {372, 463, 260, 25}, "未选择")),
      透明标签_当前IP(new TransparentLabel(this, "透明标签_当前IP", {372, 499, 260, 25}, "- -")),
      透明标签_归属地(new TransparentLabel(this, "透明标签_归属地", {372, 526, 260, 25}, "- -")),
      超级按钮_连接(new ImageButton(this, "超级按钮_连接", {709, 463, 140, 34})),
      超级按钮_切换IP(new ImageButton(this, "超级按钮_切换IP", {709, 520, 140, 34})),
      透明标签_当前线路(
          new TransparentLabel(this, "透明标签_当前线路", {315, 581, 165, 17}, "未选择")),
      透明标签_连接状态(
          new TransparentLabel(this, "透明标签_连接状态", {556, 581, 372, 17}, "未连接")),
      图片框_PPTP(new PictureBox(this, "图片框_PPTP", {31, 498, 15, 15})),
      // The two labels that sit on their picture boxes are placed as siblings at
      // the same screen spot, so they are not clipped to the 15 × 15 box.
      透明标签_PPTP(new TransparentLabel(this, "透明标签_PPTP", {31 - 5, 498 - 2, 56, 16})),
      图片框_L2TP(new PictureBox(this, "图片框_L2TP", {94, 497, 15, 15})),
      透明标签_L2TP(new TransparentLabel(this, "透明标签_L2TP", {93, 497, 51, 16})),
      图片框_SSTP(new PictureBox(this, "图片框_SSTP", {158, 497, 15, 15})),
      透明标签_SSTP(new TransparentLabel(this, "透明标签_SSTP", {158 + 2, 497 - 2, 48, 16})),
      scheduledReconnectBox(this, "图片框_定时重连", {31, 282, 15, 15}, "透明标签_是否定时重连",
                            {31 - 2, 282 - 1, 83, 17}),
      编辑框_定时重连秒数(new EditBox(this, "编辑框_定时重连秒数", {124, 282, 44, 19}, "30")),
      透明标签_定时重连错误提示(
          new TransparentLabel(this, "透明标签_定时重连错误提示", {57, 257, 111, 20})),
      autoReconnectBox(this, "图片框_掉线自动重连", {30, 315, 15, 15}, "透明标签_掉线自动重连",
                       {32, 312, 88, 20}),
      killSwitchBox(this, "图片框_异常掉线禁止网卡", {30, 346, 15, 15}, "透明标签_异常掉线禁止网卡",
                    {27, 346, 115, 17}),
      透明标签_恢复网卡(new TransparentLabel(this, "透明标签_恢复网卡", {153, 342, 64, 24})),
      minimiseAfterConnectBox(this, "图片框_连接成功最小化", {30, 374, 15, 15},
                              "透明标签_连接成功后自动最小化", {32, 375, 144, 17}),
      startWithSystemBox(this, "图片框_开机启动", {30, 403, 15, 15},
                         "透明标签_电脑开机自动开启软件", {27, 404, 77, 16}),
      ensureNewIpBox(this, "图片框_切换后确保新IP", {30, 549, 15, 15}, "透明标签_切换后确保新IP",
                     {27, 547, 120, 19}),
      透明标签_IP记录(new TransparentLabel(this, "透明标签_IP记录", {153, 545, 64, 24})),
      超级列表框_省份(new ReportList(this, "超级列表框_省份", {523, 36, 87, 25})),
      时钟_掉线自动重连(new Timer(this, "时钟_掉线自动重连", process.clock)),
      时钟_定时重连(new Timer(this, "时钟_定时重连", process.clock)),
      时钟_异常掉线禁用网卡(new Timer(this, "时钟_异常掉线禁用网卡", process.clock)),
      process_(process),
      hooks_(std::move(hooks)) {
    // Parts is made only after every control above exists and is styled, since it is built from
    // this window. Connection, LineView and CuttingAfterDrop rely on parts_ from here on.
    StyleControls();
    parts_ = std::make_unique<Parts>(*this, process_);
    connect(透明标签_最小化, &TransparentLabel::pressed, this, [this] { SetMinimised(true); });
    DragBy(透明标签_窗口标题);
    // The close control does not end the program; like log-out below, it only asks for
    // confirmation with its own prompt.
    connect(透明标签_关闭, &TransparentLabel::pressed, this,
            [this] { RequestConfirm(kExitPrompt); });
    connect(透明标签_注销, &TransparentLabel::pressed, this,
            [this] { RequestConfirm(kLogoutPrompt); });
    connect(startWithSystemBox.label, &TransparentLabel::pressed, this,
            [this] { OnStartWithSystemPressed(); });
    // The history window opens only when the hook was supplied; with an empty hook the click does
    // nothing.
    connect(透明标签_IP记录, &TransparentLabel::pressed, this, [this] {
        if (hooks_.openHistoryWindow) {
            hooks_.openHistoryWindow();
        }
    });
}

// Defaulted here, where Parts is a complete type from main_window_parts.h, because the
// std::unique_ptr holding it needs that to delete it.
MainWindow::~MainWindow() = default;

// parts_ is set in the constructor, so this reference stays valid for the window's life.
vpn::ConnectionPanel& MainWindow::Connection() {
    return parts_->connection;
}

// False while parts_ is still null; otherwise the kill switch's own Cutting state.
bool MainWindow::CuttingAfterDrop() const {
    return parts_ && parts_->killSwitch.Cutting();
}

lines::LineListView& MainWindow::LineView() {
    return parts_->lineView;
}

void MainWindow::StyleControls() {
    // The background is loaded at the window's own size so it covers the whole window.
    SetBackground(toolkit::LoadPicture("main_background", kSize));
    透明标签_窗口标题->setStyleSheet(
        QStringLiteral("color: #0B3A66; font-size: 14px; font-weight: bold;"));
    透明标签_帐号->setStyleSheet(QStringLiteral("color: #1B2B3C; font-size: 13px;"));
    // The expiry time has to fit 116 pixels.
    透明标签_到期时间_内容->setStyleSheet(QStringLiteral("color: #1B2B3C; font-size: 11px;"));
    透明标签_帐号->setAlignment(Qt::AlignCenter);
    透明标签_到期时间_内容->setAlignment(Qt::AlignCenter);
    // The five column headings share one bold style. They stand in for the list's own header,
    // which is hidden further down.
    for (TransparentLabel* heading :
         {透明标签_省份, 透明标签_城市, 透明标签_运营商, 透明标签_延迟, 透明标签_状态}) {
        heading->setStyleSheet(
            QStringLiteral("color: #51627A; font-size: 12px; font-weight: bold;"));
        // A click on a heading sorts the list by its column.
        heading->setCursor(Qt::PointingHandCursor);
    }
    透明标签_测延迟->setStyleSheet(
        QStringLiteral("color: #51627A; font-size: 16px; font-weight: bold;"));
    透明标签_测延迟->setAlignment(Qt::AlignCenter);
    透明标签_测延迟->setToolTip(QStringLiteral("延迟"));
    透明标签_省份已选->setStyleSheet(QStringLiteral("color: #1B2B3C; font-size: 12px;"));
    透明标签_省份已选->setAlignment(Qt::AlignCenter);
    // The selected line, current IP and location values share one larger style.
    for (TransparentLabel* value : {透明标签_已选线路, 透明标签_当前IP, 透明标签_归属地}) {
        value->setStyleSheet(QStringLiteral("color: #0B3A66; font-size: 14px;"));
    }
    for (TransparentLabel* status : {透明标签_当前线路, 透明标签_连接状态}) {
        status->setStyleSheet(QStringLiteral("color: #3C4B5C; font-size: 12px;"));
    }
    透明标签_定时重连错误提示->setStyleSheet(QStringLiteral("color: #C0392B; font-size: 11px;"));
    const QString editStyle = QStringLiteral(
        "QLineEdit { border: none; background: transparent; color: #1B2B3C; font-size: 12px; }");
    编辑框_搜索->setStyleSheet(editStyle);
    编辑框_定时重连秒数->setStyleSheet(editStyle);
    编辑框_定时重连秒数->setAlignment(Qt::AlignCenter);
    // The alternate-row tint set in this style shows only because alternating rows are switched on
    // next. The header is hidden because the heading labels above take its place.
    超级列表框_节点列表->setStyleSheet(QStringLiteral(
        "QTableView { border: none; background: #FFFFFF; alternate-background-color: #F5F8FC;"
        " color: #1B2B3C; font-size: 13px; selection-background-color: #DCEBFA;"
        " selection-color: #0B3A66; }"));
    超级列表框_节点列表->setAlternatingRowColors(true);
    超级列表框_节点列表->horizontalHeader()->hide();
    // The province list has a border, which the line list does not, and is sized to 87 × 25 beside
    // its selected-value label.
    超级列表框_省份->setStyleSheet(QStringLiteral(
        "QTableView { border: 1px solid #C5D1DD; background: #FFFFFF; color: #1B2B3C;"
        " font-size: 12px; selection-background-color: #DCEBFA; selection-color: #0B3A66; }"));
    超级列表框_省份->horizontalHeader()->hide();
    // Every label that reacts to a press shows the pointing hand; a label made clickable later has
    // to be added here to match.
    for (TransparentLabel* clickable :
         {透明标签_最小化, 透明标签_关闭, 透明标签_注销, 透明标签_动态线路, 透明标签_静态线路,
          透明标签_省份已选, 透明标签_省份下拉按钮, 透明标签_搜索, 透明标签_测延迟, 透明标签_PPTP,
          透明标签_L2TP, 透明标签_SSTP, 透明标签_恢复网卡, 透明标签_IP记录}) {
        clickable->setCursor(Qt::PointingHandCursor);
    }
}

// The system close (as Alt+F4) is refused and turned into the same exit confirmation as the close
// control, so the window stays up until that is answered.
void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    RequestExit();
}

void MainWindow::RequestExit() {
    RequestConfirm(kExitPrompt);
}

// The prompt is stored in the shared window values before the hook is called, so it is in place
// when the hook runs. Without a hook the prompt is still stored, but nothing is asked.
void MainWindow::RequestConfirm(const char* prompt) {
    process_.windowValues.confirmPrompt = prompt;
    if (hooks_.requestConfirm) {
        hooks_.requestConfirm();
    }
}

}  // namespace tamsor::app
