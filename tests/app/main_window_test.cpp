// The main window as a frame: what its opening restores, minimise, logout and
// exit through the confirm window, the protocol marks and start-with-system.
#include <gtest/gtest.h>

#include "app/main_window_texts.h"
#include "app/tray_texts.h"
#include "platform/toolkit/pictures.h"
#include "tests/app/app_fixture.h"

namespace tamsor::app {
namespace {

// Fixture for main-window tests. Every test writes its settings first and then calls
// OpenMainWindow, so the saved values are already in place when the window restores itself on
// opening.
class MainWindowTest : public AppFixture {
protected:
    // Starts the program and signs in; returns with the main window open.
    void OpenMainWindow(const std::string& account = "test",
                        const std::string& password = "test123") {
        windows->Start();
        SignIn(account, password);
        ASSERT_TRUE(windows->Main().IsLoaded());
    }
    MainWindow& main() { return windows->Main(); }
    // Cache key of the 15x15 radio_selected picture. A mark shows as chosen when its PictureKey
    // equals this value.
    qint64 Selected() { return toolkit::LoadPicture("radio_selected", {15, 15}).cacheKey(); }
    // Same check for option boxes: a box counts as ticked when its picture's cache key equals that
    // of the 15x15 checkbox_checked picture.
    qint64 Ticked() { return toolkit::LoadPicture("checkbox_checked", {15, 15}).cacheKey(); }
};

// When the saved line mode is "静态线路", opening replaces a saved L2TP with SSTP. The test checks the
// value in memory, the value written back to the settings, and both marks.
TEST_F(MainWindowTest, StaticModeForcesSstpWhateverWasSaved) {
    WriteSetting(service::kLineMode, "静态线路");
    WriteSetting(service::kProtocol, "L2TP");
    OpenMainWindow();
    EXPECT_EQ(process->windowValues.protocol, "SSTP");
    EXPECT_EQ(ReadSetting(service::kProtocol), "SSTP");
    EXPECT_EQ(main().图片框_SSTP->PictureKey(), Selected());
    EXPECT_EQ(main().图片框_静态线路->PictureKey(), Selected());
}

// All six options are saved as "yes" and come back ticked. The three timer periods are in
// milliseconds.
TEST_F(MainWindowTest, SavedOptionsComeBackTickedWithTheirTimers) {
    WriteSetting(service::kAutoReconnect, "yes");
    WriteSetting(service::kScheduledReconnect, "yes");
    WriteSetting(service::kScheduledReconnectSeconds, "20");
    WriteSetting(service::kMinimiseAfterConnect, "yes");
    WriteSetting(service::kKillSwitch, "yes");
    WriteSetting(service::kKillSwitchAdapter, "以太网");
    WriteSetting(service::kStartWithSystem, "yes");
    OpenMainWindow();
    EXPECT_EQ(main().autoReconnectBox.Tag(), "yes");
    EXPECT_EQ(main().autoReconnectBox.box->PictureKey(), Ticked());
    // The auto-reconnect timer runs at a fixed 5000 ms; no setting feeds this value.
    EXPECT_EQ(main().时钟_掉线自动重连->Period(), 5000);
    EXPECT_EQ(main().scheduledReconnectBox.Tag(), "yes");
    EXPECT_EQ(main().编辑框_定时重连秒数->Text(), "20");
    // The saved interval is in seconds and the timer period is in milliseconds, so "20" gives 20 *
    // 1000 = 20000.
    EXPECT_EQ(main().时钟_定时重连->Period(), 20000);
    EXPECT_EQ(main().minimiseAfterConnectBox.Tag(), "yes");
    EXPECT_EQ(main().killSwitchBox.Tag(), "yes");
    EXPECT_EQ(main().时钟_异常掉线禁用网卡->Period(), 5000);
    // The saved adapter name reaches the process's kill-switch state as soon as the window opens.
    EXPECT_EQ(process->killSwitch.adapter, "以太网");
    EXPECT_EQ(main().startWithSystemBox.Tag(), "yes");
    // With the start-with-system option saved as "yes", opening registers the program under the
    // name "app_tests".
    EXPECT_TRUE(process->platform.autostart->IsRegistered("app_tests"));
}

// One case for OddSettingsTest. The name becomes the test's suffix; key and value form the single
// setting that the case writes.
struct OddSettingCase {
    std::string name;
    service::SettingKey key;
    std::string value;
};

class OddSettingsTest : public MainWindowTest,
                        public ::testing::WithParamInterface<OddSettingCase> {};

// Each case writes only one key, so the other four options are never saved and must read "no" as
// well. A period of 0 means the timer does not run.
TEST_P(OddSettingsTest, AnythingButExactlyYesLeavesTheOptionOff) {
    WriteSetting(GetParam().key, GetParam().value);
    OpenMainWindow();
    for (OptionBox* box :
         {&main().scheduledReconnectBox, &main().autoReconnectBox, &main().killSwitchBox,
          &main().minimiseAfterConnectBox, &main().startWithSystemBox}) {
        EXPECT_EQ(box->Tag(), "no");
    }
    EXPECT_EQ(main().时钟_掉线自动重连->Period(), 0);
    EXPECT_EQ(main().时钟_定时重连->Period(), 0);
    EXPECT_EQ(main().时钟_异常掉线禁用网卡->Period(), 0);
}

// Four near misses of "yes": upper case, "1", a leading space and "true". The lambda names each
// instance after its case, for example
// OddSettingsTest.AnythingButExactlyYesLeavesTheOptionOff/UpperCaseYes. gtest requires these names
// to be unique and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, OddSettingsTest,
    ::testing::Values(OddSettingCase{"UpperCaseYes", service::kAutoReconnect, "YES"},
                      OddSettingCase{"One", service::kMinimiseAfterConnect, "1"},
                      OddSettingCase{"Blank", service::kKillSwitch, " yes"},
                      OddSettingCase{"True", service::kScheduledReconnect, "true"}),
    [](const auto& test) { return test.param.name; });

// An interval that does not parse still leaves the box ticked and the text unchanged. The
// scheduled-reconnect timer is not started (period 0).
TEST_F(MainWindowTest, IntervalThatIsNotANumberTicksTheBoxButRunsNothing) {
    WriteSetting(service::kScheduledReconnect, "yes");
    WriteSetting(service::kScheduledReconnectSeconds, "abc");
    OpenMainWindow();
    EXPECT_EQ(main().scheduledReconnectBox.Tag(), "yes");
    EXPECT_EQ(main().编辑框_定时重连秒数->Text(), "abc");
    EXPECT_EQ(main().时钟_定时重连->Period(), 0);
}

// An unrecognised protocol is kept both in memory and in the settings. None of the three marks
// shows as selected.
TEST_F(MainWindowTest, UnknownProtocolStaysCurrentAndSavedWithNoMark) {
    WriteSetting(service::kProtocol, "IKEv2");
    OpenMainWindow();
    EXPECT_EQ(process->windowValues.protocol, "IKEv2");
    EXPECT_EQ(ReadSetting(service::kProtocol), "IKEv2");
    for (toolkit::PictureBox* mark : {main().图片框_PPTP, main().图片框_L2TP, main().图片框_SSTP}) {
        EXPECT_NE(mark->PictureKey(), Selected());
    }
}

// Each protocol is clicked once through its label and once through its mark. The order is arranged
// so that every click differs from the one before, so each check sees the selection actually move.
TEST_F(MainWindowTest, ProtocolMarksAndLabelsChooseAndSave) {
    OpenMainWindow();
    const std::vector<std::tuple<QObject*, std::string, toolkit::PictureBox*>> clicks = {
        {main().透明标签_L2TP, "L2TP", main().图片框_L2TP},
        {main().图片框_SSTP, "SSTP", main().图片框_SSTP},
        {main().透明标签_PPTP, "PPTP", main().图片框_PPTP},
        {main().透明标签_SSTP, "SSTP", main().图片框_SSTP},
        {main().图片框_L2TP, "L2TP", main().图片框_L2TP},
        {main().图片框_PPTP, "PPTP", main().图片框_PPTP}};
    for (const auto& [control, protocol, mark] : clicks) {
        // Calling "pressed" by name through the meta-object system lets labels and picture boxes
        // of different classes share one list of QObject pointers.
        QMetaObject::invokeMethod(control, "pressed");
        EXPECT_EQ(process->windowValues.protocol, protocol);
        EXPECT_EQ(ReadSetting(service::kProtocol), protocol);
        EXPECT_EQ(mark->PictureKey(), Selected());
    }
}

// The saved host has no name entry, so it becomes the chosen server while the name label stays
// empty.
TEST_F(MainWindowTest, SavedServerWithoutANameShowsAnEmptyName) {
    WriteSetting(service::kServer, "gd-sz-ct1.lines.tamsor.example");
    OpenMainWindow();
    EXPECT_EQ(process->windowValues.chosenServer, "gd-sz-ct1.lines.tamsor.example");
    EXPECT_EQ(main().透明标签_已选线路->Text(), "");
}

// Minimising is not hiding: the window reports both minimised and visible.
TEST_F(MainWindowTest, MinimiseMarkMinimises) {
    OpenMainWindow();
    main().透明标签_最小化->pressed();
    EXPECT_TRUE(main().IsMinimised());
    EXPECT_TRUE(main().IsVisible());
}

// Logging out hides the main window and shows the login window. The active connection is not hung
// up, and the process keeps running.
TEST_F(MainWindowTest, LogoutKeepsTheTunnelAndTheLabelsOfTheFirstAccount) {
    OpenMainWindow();
    // Registers one active remote-access connection, so any hang-up would show up in HangUps.
    remoteAccess().AddConnection({0, "Tamsor", "vpn", ""});
    main().透明标签_注销->pressed();
    ASSERT_TRUE(windows->Confirm().IsVisible());
    EXPECT_EQ(windows->Confirm().透明标签_提示信息->Text(), "确认注销吗？");
    windows->Confirm().超级按钮_确认->click();
    EXPECT_TRUE(windows->login.IsVisible());
    EXPECT_FALSE(windows->Confirm().IsVisible());
    EXPECT_FALSE(main().IsVisible());
    EXPECT_TRUE(remoteAccess().HangUps().empty());
    EXPECT_FALSE(processControl().Ended());

    // After a second sign-in as another account, the main window shows again but its account label
    // still reads "test".
    SignIn("alice", "alice-pass");
    EXPECT_TRUE(main().IsVisible());
    EXPECT_EQ(main().透明标签_帐号->Text(), "test");
}

// Pressing the close mark while the logout question is still open replaces that question with the
// exit question. Confirming then acts as exit: exactly one hang-up, then the process ends with
// code 0.
TEST_F(MainWindowTest, LaterRequestReplacesTheQuestionAndExitHangsUpFirst) {
    OpenMainWindow();
    remoteAccess().AddConnection({0, "Tamsor", "vpn", ""});
    main().透明标签_注销->pressed();
    main().透明标签_关闭->pressed();
    EXPECT_EQ(windows->Confirm().透明标签_提示信息->Text(), "确认退出程序吗？");
    windows->Confirm().超级按钮_确认->click();
    EXPECT_EQ(remoteAccess().HangUps().size(), 1u);
    EXPECT_TRUE(processControl().Ended());
    EXPECT_EQ(processControl().ExitCode(), 0);
}

// Both cancel and the confirm window's own close mark only hide the confirm window. The logout
// round shows that closing the question does not log out either.
TEST_F(MainWindowTest, CancelAndCloseMarkOnlyHideTheConfirmWindow) {
    OpenMainWindow();
    main().透明标签_关闭->pressed();
    windows->Confirm().超级按钮_取消->click();
    EXPECT_FALSE(windows->Confirm().IsVisible());
    EXPECT_TRUE(main().IsVisible());
    main().透明标签_注销->pressed();
    windows->Confirm().透明标签_关闭->pressed();
    EXPECT_FALSE(windows->Confirm().IsVisible());
    EXPECT_TRUE(main().IsVisible());
    EXPECT_FALSE(windows->login.IsVisible());
    EXPECT_FALSE(processControl().Ended());
}

// A system close on the main window leaves it visible and asks the exit question instead. Closing
// the confirm window ends nothing; only closing the login window ends the process.
TEST_F(MainWindowTest, SystemCloseRequestsAskOrHideButNeverEnd) {
    OpenMainWindow();
    main().close();
    EXPECT_TRUE(main().IsVisible());
    EXPECT_TRUE(windows->Confirm().IsVisible());
    EXPECT_EQ(windows->Confirm().透明标签_提示信息->Text(), "确认退出程序吗？");
    windows->Confirm().close();
    EXPECT_FALSE(windows->Confirm().IsVisible());
    EXPECT_FALSE(processControl().Ended());
    windows->login.close();
    EXPECT_TRUE(processControl().Ended());
}

// The label toggles the option on each press, writing "yes" or "no" and registering or removing
// the "app_tests" autostart entry to match. The option starts off because it was never written.
TEST_F(MainWindowTest, StartWithSystemBoxRegistersAndCancels) {
    OpenMainWindow();
    main().startWithSystemBox.label->pressed();
    EXPECT_EQ(ReadSetting(service::kStartWithSystem), "yes");
    EXPECT_TRUE(process->platform.autostart->IsRegistered("app_tests"));
    main().startWithSystemBox.label->pressed();
    EXPECT_EQ(ReadSetting(service::kStartWithSystem), "no");
    EXPECT_FALSE(process->platform.autostart->IsRegistered("app_tests"));
}

// On this tray a single Trigger leaves the window as it is, and each DoubleClick flips its
// visibility.
TEST_F(MainWindowTest, TrayDoubleClickFlipsTheVisibility) {
    OpenMainWindow();
    // An XEmbed tray sends a Trigger with each press of a double click.
    windows->tray.OnActivated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(main().IsVisible());
    windows->tray.OnActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(main().IsVisible());
    windows->tray.OnActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(main().IsVisible());
}

// The host check is set before opening the window. With it in place, each Trigger flips
// visibility, and showing the window again also leaves it not minimised.
TEST_F(MainWindowTest, OnAStatusNotifierHostActivationFlipsTheVisibility) {
    windows->tray.SetStatusNotifierHost([] { return true; });
    OpenMainWindow();
    windows->tray.OnActivated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(main().IsVisible());
    windows->tray.OnActivated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(main().IsVisible());
    EXPECT_FALSE(main().IsMinimised());
    // Other buttons do nothing.
    windows->tray.OnActivated(QSystemTrayIcon::Context);
    windows->tray.OnActivated(QSystemTrayIcon::MiddleClick);
    EXPECT_TRUE(main().IsVisible());
}

// The menu has exactly three actions. The first one's text follows the window's visibility,
// switching between the hide and show texts.
TEST_F(MainWindowTest, TrayMenuShowsHidesAndAsksBeforeExiting) {
    OpenMainWindow();
    const QList<QAction*> actions = windows->tray.Menu().actions();
    ASSERT_EQ(actions.size(), 3);
    QAction* showOrHide = actions[0];
    EXPECT_EQ(showOrHide->text().toStdString(), tray_texts::kHideMainWindow);
    // The notification after each new IP sits between the two, off by default.
    EXPECT_EQ(actions[1]->text().toStdString(), tray_texts::kNotifyNewIp);
    EXPECT_FALSE(actions[1]->isChecked());
    QAction* exit = actions[2];
    EXPECT_EQ(exit->text().toStdString(), tray_texts::kExit);

    showOrHide->trigger();
    EXPECT_FALSE(main().IsVisible());
    EXPECT_EQ(showOrHide->text().toStdString(), tray_texts::kShowMainWindow);
    showOrHide->trigger();
    EXPECT_TRUE(main().IsVisible());
    EXPECT_EQ(showOrHide->text().toStdString(), tray_texts::kHideMainWindow);

    // Exit asks first, with the close mark's question, and cancel keeps everything.
    showOrHide->trigger();
    exit->trigger();
    EXPECT_TRUE(windows->Confirm().IsVisible());
    EXPECT_EQ(windows->Confirm().透明标签_提示信息->Text(), kExitPrompt);
    EXPECT_FALSE(processControl().Ended());
    windows->Confirm().超级按钮_取消->click();
    EXPECT_FALSE(processControl().Ended());
    exit->trigger();
    windows->Confirm().超级按钮_确认->click();
    EXPECT_TRUE(processControl().Ended());
}

// The waits let the earlier downloads finish, so the request count taken here does not move on its
// own. At 1999 ms no refill has happened; the next 1 ms reaches 2000 ms and one more catalogue
// request follows.
TEST_F(MainWindowTest, TheLineListRefillsTwoSecondsAfterTheOpening) {
    OpenMainWindow();
    // The start's and the opening's own downloads end first.
    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(30)));
    const size_t before = CatalogueRequests(standin);
    clock.Advance(std::chrono::milliseconds(1999));
    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(30)));
    EXPECT_EQ(CatalogueRequests(standin), before);
    clock.Advance(std::chrono::milliseconds(1));
    EXPECT_EQ(main().透明标签_当前线路->Text(), "获取线路数据成功！");
    EXPECT_TRUE(WaitUntil([&] { return CatalogueRequests(standin) == before + 1; }));
    EXPECT_GT(main().超级列表框_节点列表->RowCount(), 0);
}

// The timers follow the fixture's clock, not wall time. At 4999 ms neither timer has fired; at
// 10000 ms each 5000 ms timer has fired twice.
TEST_F(MainWindowTest, TheReconnectAndKillSwitchTimersRunOnTheProgramsClock) {
    WriteSetting(service::kAutoReconnect, "yes");
    WriteSetting(service::kKillSwitch, "yes");
    OpenMainWindow();
    int reconnectTicks = 0;
    int killSwitchTicks = 0;
    // Using the main window as the connection's context ties the lambdas' lifetime to it. The
    // counters are locals captured by reference.
    QObject::connect(main().时钟_掉线自动重连, &toolkit::Timer::tick, &main(),
                     [&] { ++reconnectTicks; });
    QObject::connect(main().时钟_异常掉线禁用网卡, &toolkit::Timer::tick, &main(),
                     [&] { ++killSwitchTicks; });
    clock.Advance(std::chrono::milliseconds(4999));
    EXPECT_EQ(reconnectTicks, 0);
    clock.Advance(std::chrono::milliseconds(5001));
    EXPECT_EQ(reconnectTicks, 2);
    EXPECT_EQ(killSwitchTicks, 2);
}

}  // namespace
}  // namespace tamsor::app
