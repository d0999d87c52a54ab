// The new-IP check from the main window: with "切换后确保新IP" ticked, a switch
// that brings an address used lately is dialled again, at most three times in a
// row; unticked, a switch behaves as it always did. Every address shown goes into
// the IP history.
#include <gtest/gtest.h>

#include <QTest>

#include "supervision/new_ip_rules.h"
#include "tests/app/app_fixture.h"

namespace tamsor::app {
namespace {

using Reply = std::pair<std::string, std::string>;

const Reply kA{"198.51.100.1", "广东省深圳市 电信"};
const Reply kB{"198.51.100.2", "浙江省杭州市 联通"};

class NewIpCheckTest : public AppFixture {
protected:
    MainWindow& main() { return windows->Main(); }
    std::string Ip() { return main().透明标签_当前IP->Text(); }
    std::string Status() { return main().透明标签_连接状态->Text(); }
    size_t Dials() { return remoteAccess().Dials().size(); }

    void TickEnsureNewIp() {
        QTest::mouseClick(main().ensureNewIpBox.label, Qt::LeftButton);
        ASSERT_TRUE(main().ensureNewIpBox.IsTicked());
    }
    // Connects with the button and waits for the address.
    void ConnectTo(const std::string& ip) {
        QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Ip() == ip; }));
    }
    // Waits until no report runs and no dial waits: the window has settled.
    void Settle() {
        ASSERT_TRUE(WaitUntil([&] {
            return !process->dialer.dialing && !main().Connection().PublicIpReportRunning();
        }));
        QCoreApplication::processEvents();
    }
};

TEST_F(NewIpCheckTest, ARepeatedAddressIsDialledAgainThreeTimesAtMostThenSaysSo) {
    StartSignedIn();
    TickEnsureNewIp();
    standin.SetPublicIpSequence({kA, kA});  // the connect, then every later query: A
    ConnectTo(kA.first);
    EXPECT_EQ(Dials(), 1u);

    QTest::mouseClick(main().超级按钮_切换IP, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Status() == supervision::kNoNewIpStatus; }));
    Settle();
    // The switch's own dial and three more.
    EXPECT_EQ(Dials(), 5u);
    EXPECT_EQ(Status(), supervision::kNoNewIpStatus);
    EXPECT_EQ(Ip(), kA.first);
    EXPECT_EQ(main().超级按钮_连接->Tag(), "断开");

    // The count starts again at the next switch.
    standin.SetPublicIpSequence({kA, kB});
    QTest::mouseClick(main().超级按钮_切换IP, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Ip() == kB.first; }));
    Settle();
    EXPECT_EQ(Dials(), 7u);
    EXPECT_EQ(Status(), "连接成功");
}

// A repeat that the check redials away from is no address the user held: it is
// neither kept in the history nor told to the hook and the scripts.
TEST_F(NewIpCheckTest, RejectedRepeatsAreNeitherKeptNorTold) {
    StartSignedIn();
    TickEnsureNewIp();
    standin.SetPublicIpSequence({kA});
    ConnectTo(kA.first);
    Settle();
    std::vector<std::string> told;
    main().Connection().AddListener(
        {{}, [&told](const std::string& ip, const std::string&) { told.push_back(ip); }});

    standin.SetPublicIpSequence({kA, kA, kB});
    QTest::mouseClick(main().超级按钮_切换IP, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Ip() == kB.first; }));
    Settle();
    EXPECT_EQ(Dials(), 4u);
    EXPECT_EQ(told, std::vector<std::string>{kB.first});
    const std::vector<history::HistoryEntry> rows = process->ipHistory.Newest();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ip, kB.first);
    EXPECT_EQ(rows[1].ip, kA.first);
}

TEST_F(NewIpCheckTest, AnAddressUsedWithinTheLastFewIsARepeatTooAndANewOneEndsTheRun) {
    StartSignedIn();
    TickEnsureNewIp();
    standin.SetPublicIpSequence({kA, kB, kA, {"198.51.100.3", "北京市 移动"}});
    ConnectTo(kA.first);
    QTest::mouseClick(main().超级按钮_切换IP, Qt::LeftButton);  // B: new
    ASSERT_TRUE(WaitUntil([&] { return Ip() == kB.first; }));
    Settle();
    EXPECT_EQ(Dials(), 2u);
    QTest::mouseClick(main().超级按钮_切换IP, Qt::LeftButton);  // A again, then .3
    ASSERT_TRUE(WaitUntil([&] { return Ip() == "198.51.100.3"; }));
    Settle();
    EXPECT_EQ(Dials(), 4u);
    EXPECT_EQ(Status(), "连接成功");
}

TEST_F(NewIpCheckTest, UntickedASwitchToTheSameAddressStaysAsItIs) {
    StartSignedIn();
    EXPECT_FALSE(main().ensureNewIpBox.IsTicked());
    standin.SetPublicIpSequence({kA, kA});
    ConnectTo(kA.first);
    QTest::mouseClick(main().超级按钮_切换IP, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Dials() == 2u; }));
    Settle();
    EXPECT_EQ(Dials(), 2u);
    EXPECT_EQ(Ip(), kA.first);
    EXPECT_EQ(Status(), "连接成功");
    // The option is never written while the user leaves it alone.
    EXPECT_EQ(ReadSetting(supervision::kEnsureNewIp), "");
}

TEST_F(NewIpCheckTest, AConnectByTheButtonIsNotChecked) {
    StartSignedIn();
    TickEnsureNewIp();
    standin.SetPublicIpSequence({kA, kA});
    ConnectTo(kA.first);
    QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);  // disconnect
    ASSERT_EQ(main().超级按钮_连接->Tag(), "连接");
    ConnectTo(kA.first);
    Settle();
    EXPECT_EQ(Dials(), 2u);
    EXPECT_EQ(Status(), "连接成功");
}

TEST_F(NewIpCheckTest, TheOptionIsSavedInItsOwnSectionAndRestoredAtTheNextStart) {
    StartSignedIn();
    TickEnsureNewIp();
    EXPECT_EQ(ReadSetting(supervision::kEnsureNewIp), "1");
    QTest::mouseClick(main().ensureNewIpBox.label, Qt::LeftButton);
    EXPECT_FALSE(main().ensureNewIpBox.IsTicked());
    EXPECT_EQ(ReadSetting(supervision::kEnsureNewIp), "0");
    TickEnsureNewIp();

    windows.reset();
    process = MakeProcess();
    windows = std::make_unique<Windows>(*process);
    StartSignedIn();
    EXPECT_TRUE(main().ensureNewIpBox.IsTicked());
}

TEST_F(NewIpCheckTest, EveryShownAddressIsKeptWithItsLineAndHowLongItWasHeld) {
    StartSignedIn();
    standin.SetPublicIpSequence({kA, kB});
    ConnectTo(kA.first);
    QTest::mouseClick(main().超级按钮_切换IP, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Ip() == kB.first; }));
    Settle();
    QTest::mouseClick(main().超级按钮_连接, Qt::LeftButton);  // disconnect
    const std::vector<history::HistoryEntry> rows = process->ipHistory.Newest();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].ip, kB.first);
    EXPECT_EQ(rows[0].location, kB.second);
    EXPECT_EQ(rows[1].ip, kA.first);
    EXPECT_EQ(rows[1].host, "default.lines.tamsor.example");
    EXPECT_EQ(rows[1].protocol, "PPTP");
    EXPECT_TRUE(rows[0].heldUntil.has_value());  // ended by the disconnect
    EXPECT_TRUE(rows[1].heldUntil.has_value());  // ended by the switch
    EXPECT_GE(*rows[1].heldUntil, rows[1].shownAt);
}

}  // namespace
}  // namespace tamsor::app
