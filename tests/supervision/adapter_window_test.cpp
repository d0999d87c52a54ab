// The adapter picker on its own, offscreen: its controls at their places, the
// drop-down, the list built once per run, and the ways out that arm nothing.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/adapters/simulated_adapters.h"
#include "platform/blocking/simulated_network_block.h"
#include "supervision/adapter_window.h"

namespace tamsor::supervision {
namespace {

// Each test gets a fresh picker over three simulated adapters. The third name contains quotes, and
// the list must show it unchanged.
class AdapterWindowTest : public ::testing::Test {
protected:
    AdapterWindowTest() {
        adapters.SetAdapters({{"eth0", "以太网"}, {"wlan0", "WLAN"}, {"tun9", "a \"quoted\" one"}});
    }
    static void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }
    // Column 0 of each row holds the name the list shows.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int row = 0; row < window.超级列表框_网卡列表->RowCount(); ++row) {
            rows.push_back(window.超级列表框_网卡列表->ReadCell(row, 0));
        }
        return rows;
    }

    platform::SimulatedAdapters adapters;
    platform::SimulatedNetworkBlock block;
    KillSwitchValues values;
    int armed = 0;
    // This is declared after adapters, block and values, so they already exist when the window is
    // built from them. The callback only counts how often the picker arms.
    AdapterWindow window{values, adapters, block, {[this] { ++armed; }}};
};

TEST_F(AdapterWindowTest, EveryControlSitsAtItsPlaceWithItsText) {
    struct Place {
        const char* name;
        QRect at;
        const char* text;
    };
    window.Load();
    // The window must be exactly 323 by 197. Each control is found by its object name and checked
    // for its exact geometry. Only rows with a text are cast to a transparent label; the list and
    // the buttons carry null.
    EXPECT_EQ(window.size(), QSize(323, 197));
    for (const Place& place :
         {Place{"透明标签2", {82, 12, 152, 16}, "该功能需要管理员权限"},
          Place{"透明标签3", {40, 31, 256, 24}, "请运行本软件时右键选择“以管理员身份运行”"},
          Place{"透明标签_说明", {48, 58, 228, 16}, "请选择异常掉线时，需要禁用的网卡名称"},
          Place{"透明标签1", {37, 82, 98, 32}, "选择要禁用的网卡："},
          Place{"透明标签_已选网卡名称", {164, 90, 84, 16}, "请选择网卡"},
          Place{"透明标签_下拉框", {263, 90, 16, 16}, ""},
          Place{"超级列表框_网卡列表", {161, 116, 100, 70}, nullptr},
          Place{"超级按钮_确定", {56, 138, 76, 30}, nullptr},
          Place{"超级按钮_取消", {186, 137, 76, 30}, nullptr},
          Place{"透明标签_确定结果", {59, 165, 208, 24}, ""},
          Place{"透明标签_关闭", {295, 8, 20, 20}, ""}}) {
        auto* control = window.findChild<QWidget*>(QString::fromUtf8(place.name));
        ASSERT_NE(control, nullptr) << place.name;
        EXPECT_EQ(control->geometry(), place.at) << place.name;
        if (place.text != nullptr) {
            EXPECT_EQ(static_cast<toolkit::TransparentLabel*>(control)->Text(), place.text)
                << place.name;
        }
    }
}

// Row 0 is the all-networks entry. The adapters follow in the back end's order, under their shown
// names. Each of the two labels opens the list on one click and closes it on the next.
TEST_F(AdapterWindowTest, ListsTheAdaptersInOrderOnceHiddenUntilTheDropDownOpens) {
    window.Load();
    EXPECT_FALSE(window.超级列表框_网卡列表->IsVisible());
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"全部网络（推荐）", "以太网", "WLAN", "a \"quoted\" one"}));
    for (QWidget* opener : {static_cast<QWidget*>(window.透明标签_已选网卡名称),
                            static_cast<QWidget*>(window.透明标签_下拉框)}) {
        Click(opener);
        EXPECT_TRUE(window.超级列表框_网卡列表->IsVisible());
        Click(opener);
        EXPECT_FALSE(window.超级列表框_网卡列表->IsVisible());
    }
    // A second opening in the run shows the list of the first.
    adapters.SetAdapters({{"eth1", "新网卡"}});
    // After the back end changed, hiding and loading again still gives 4 rows (1 plus the first
    // three adapters), not the 2 the new list would give.
    window.SetVisible(false);
    window.Load();
    EXPECT_EQ(Rows().size(), 4u);
}

TEST_F(AdapterWindowTest, CancelAndTheCloseMarkHideAndArmNothingButKeepTheChoice) {
    window.Load();
    // Row 2 is WLAN because row 0 is the all-networks entry. Choosing a row writes its shown name
    // into values.adapter at once, before any OK.
    window.超级列表框_网卡列表->SetCurrentRow(2);
    EXPECT_EQ(values.adapter, "WLAN");
    for (QWidget* way : {static_cast<QWidget*>(window.超级按钮_取消),
                         static_cast<QWidget*>(window.透明标签_关闭)}) {
        // Loading and showing the window before each way out makes both start from the same shown
        // state.
        window.Load();
        window.SetVisible(true);
        Click(way);
        EXPECT_FALSE(window.IsVisible());
    }
    EXPECT_EQ(armed, 0);
    EXPECT_EQ(values.adapter, "WLAN");
    window.SetVisible(true);
    // Only OK calls the arming callback, and it uses the choice that survived both exits.
    Click(window.超级按钮_确定);
    EXPECT_EQ(armed, 1);
}

TEST_F(AdapterWindowTest, NoAdaptersLeaveOkWorkingOnlyWithARestoredName) {
    adapters.SetAdapters({});
    window.Load();
    EXPECT_EQ(Rows(), std::vector<std::string>{"全部网络（推荐）"});
    // With no adapter rows and no name in values, OK refuses with a result text and arms nothing.
    // Once a name is in values, as a restored one would be, OK arms and clears that text.
    Click(window.超级按钮_确定);
    EXPECT_EQ(window.透明标签_确定结果->Text(), "未选择网卡");
    EXPECT_EQ(armed, 0);
    values.adapter = "eth0";
    Click(window.超级按钮_确定);
    EXPECT_EQ(armed, 1);
    EXPECT_EQ(window.透明标签_确定结果->Text(), "");
}

TEST_F(AdapterWindowTest, TheFirstRowChoosesTheBlockOnlyWhereItCanRun) {
    struct Case {
        bool available;
        const char* shown;
        const char* result;
        const char* blockAll;
        int armed;
    };
    for (const Case& c : {Case{false, "请选择网卡", "全部网络不可用：需要NetworkManager", "", 0},
                          Case{true, "全部网络（推荐）", "", "yes", 1}}) {
        KillSwitchValues chosen;
        int armedHere = 0;
        block.SetAvailable(c.available);
        // A separate picker for each case is built after SetAvailable, so the block's availability
        // holds from its Load and the arm counts do not mix.
        AdapterWindow picker{chosen, adapters, block, {[&] { ++armedHere; }}};
        picker.Load();
        // Row 0 asks for the blocking mode. Where the block cannot run, the label keeps its
        // prompt, the result names the need, blockAll stays empty and OK arms nothing. Where it
        // can, blockAll becomes 'yes'.
        picker.超级列表框_网卡列表->SetCurrentRow(0);
        EXPECT_EQ(picker.透明标签_已选网卡名称->Text(), c.shown) << c.available;
        EXPECT_EQ(picker.透明标签_确定结果->Text(), c.result) << c.available;
        EXPECT_EQ(chosen.blockAll, c.blockAll) << c.available;
        EXPECT_EQ(chosen.adapter, "") << "the adapter stays unchosen";
        Click(picker.超级按钮_确定);
        EXPECT_EQ(armedHere, c.armed) << c.available;
        if (c.available) {
            // An adapter row leaves the blocking mode.
            picker.超级列表框_网卡列表->SetCurrentRow(1);
            // An adapter row sets blockAll to 'no' rather than clearing it.
            EXPECT_EQ(chosen.blockAll, "no");
            EXPECT_EQ(chosen.adapter, "以太网");
        }
    }
}

}  // namespace
}  // namespace tamsor::supervision
