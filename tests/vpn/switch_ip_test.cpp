// Switch IP, the abnormal-drop test and the public-IP report.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <thread>

#include "tests/vpn/panel_fixture.h"
#include "vpn/dialer_texts.h"

namespace tamsor::vpn {
namespace {

using SwitchIpTest = PanelTest;

// Holds the reports of chosen worker threads inside their pauses until released,
// deaf to their stop, so that a stopped report gets the chance to write late.
class ReportGate {
public:
    void HoldFirstReport() {
        std::lock_guard lock(mutex_);
        holdFirst_ = true;
    }
    // For the pause hook: holds the first report thread that pauses 100 ms.
    void OnPause(int ms) {
        if (toolkit::IsWindowThread() || ms != 100) {
            return;
        }
        std::unique_lock lock(mutex_);
        if (!holdFirst_ || (first_ != std::thread::id() && first_ != std::this_thread::get_id())) {
            return;
        }
        first_ = std::this_thread::get_id();
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
    }
    bool Held() {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holdFirst_ = false;
    bool held_ = false;
    bool released_ = false;
    std::thread::id first_;
};

TEST_F(SwitchIpTest, SwitchWithATunnelHangsUpAndShowsANewAddress) {
    ConnectAndWaitForAddress();
    const std::string firstIp = harness->currentIp->Text();
    const platform::ConnectionHandle firstHandle = harness->state.dialHandle;
    bool sawSwitching = false;
    harness->SetPauseHook([&](int ms) {
        if (toolkit::IsWindowThread() && ms == 10 && !sawSwitching) {
            sawSwitching = harness->currentIp->Text() == "切换中..." &&
                           harness->location->Text() == "切换中..." && Status() == "切换中...";
        }
    });
    ClickSwitchIp();
    EXPECT_TRUE(sawSwitching);
    EXPECT_EQ(harness->panel->LastDialResult(), DialResult::Connected);
    ASSERT_TRUE(testing::WaitUntil(
        [&] { return harness->ShowsAddress() && harness->currentIp->Text() != firstIp; }));
    EXPECT_EQ(harness->currentIp->Text(), "203.0.113.11");
    EXPECT_EQ(harness->location->Text(), "浙江省杭州市 联通");
    EXPECT_EQ(Status(), "连接成功");
    EXPECT_EQ(Tag(), "断开");
    EXPECT_EQ(remote().Dials().size(), 2u);
    const auto hangUps = remote().HangUps();
    EXPECT_NE(std::find(hangUps.begin(), hangUps.end(), firstHandle), hangUps.end());
    ASSERT_EQ(remote().Connections().size(), 1u);
    EXPECT_EQ(remote().Connections()[0].handle, harness->state.dialHandle);
}

TEST_F(SwitchIpTest, SwitchWithoutATunnelSimplyDials) {
    ClickSwitchIp();
    EXPECT_TRUE(remote().HangUps().empty());
    EXPECT_EQ(remote().Dials().size(), 1u);
    EXPECT_EQ(Tag(), "断开");
    EXPECT_TRUE(testing::WaitUntil([&] { return harness->ShowsAddress(); }));
}

TEST_F(SwitchIpTest, RedialWhoseHangUpDidNotTakeDisconnectsInstead) {
    ConnectAndWaitForAddress();
    harness->SetPauseHook([&](int ms) {
        if (toolkit::IsWindowThread() && ms == 10 && remote().Connections().empty()) {
            // Two connections of the entry are still listed after the hang-up (one
            // hang-up takes one): the refreshed button keeps "断开".
            remote().AddConnection({0, "Tamsor", "vpn", ""});
            remote().AddConnection({0, "Tamsor", "vpn", ""});
        }
    });
    ClickSwitchIp();
    EXPECT_EQ(remote().Dials().size(), 1u);
    EXPECT_EQ(Status(), "已连接");
    EXPECT_EQ(harness->currentIp->Text(), "切换中...");
    EXPECT_EQ(Tag(), "断开");
    EXPECT_EQ(remote().Connections().size(), 1u);
}

TEST_F(SwitchIpTest, AbnormalDropIsSeenOnlyWhileTheWindowShowsTheTunnelUp) {
    EXPECT_FALSE(harness->panel->IsAbnormalDrop());
    ConnectAndWaitForAddress();
    EXPECT_FALSE(harness->panel->IsAbnormalDrop());
    remote().DropAll();
    EXPECT_TRUE(harness->panel->IsAbnormalDrop());
    // The refreshed button offers the dial, but the window still reads "连接成功":
    // the drop stands until it is handled.
    harness->panel->RefreshConnectButton();
    EXPECT_EQ(Tag(), "连接");
    EXPECT_TRUE(harness->panel->IsAbnormalDrop());
    // The labels are drawn from the tunnel's state, never read back for it.
    harness->status->SetText("已断开");
    EXPECT_TRUE(harness->panel->IsAbnormalDrop());
    harness->panel->ShowDrop();
    EXPECT_EQ(harness->panel->Tunnel().Phase(), TunnelPhase::Dropped);
    EXPECT_FALSE(harness->panel->IsAbnormalDrop());
}

TEST_F(SwitchIpTest, ADialerThatCannotBeAskedLeavesTheTunnelUnknownNeverDropped) {
    ConnectAndWaitForAddress();
    remote().SetListResult(1);
    remote().DropAll();
    EXPECT_FALSE(harness->panel->IsAbnormalDrop());
    EXPECT_EQ(harness->panel->Tunnel().Phase(), TunnelPhase::Unknown);
    EXPECT_TRUE(harness->panel->ShowsTunnelUp());

    // Back, with the tunnel gone meanwhile: shown up, so the drop is seen now.
    remote().SetListResult(0);
    EXPECT_TRUE(harness->panel->IsAbnormalDrop());
    EXPECT_EQ(harness->panel->Tunnel().Phase(), TunnelPhase::Up);
}

TEST_F(SwitchIpTest, ListenersHearEachPhaseOfConnectSwitchAndDisconnect) {
    std::vector<std::string> heard;
    harness->panel->Tunnel().AddListener([&](TunnelPhase before, TunnelPhase now) {
        EXPECT_NE(before, now);
        heard.emplace_back(PhaseName(now));
    });
    ConnectAndWaitForAddress();
    ClickSwitchIp();
    ASSERT_EQ(harness->panel->LastDialResult(), DialResult::Connected);
    ClickConnect();
    EXPECT_EQ(Status(), "已断开");
    const std::vector<std::string> expected = {"dialing", "up",         "hanging-up", "dialing",
                                               "up",      "hanging-up", "idle"};
    EXPECT_EQ(heard, expected);

    // A dial the dialer refuses ends where it began.
    heard.clear();
    remote().SetDialResult(623);
    ClickConnect();
    EXPECT_EQ(heard, (std::vector<std::string>{"dialing", "idle"}));
}

TEST_F(SwitchIpTest, OnlyTheSecondOfTwoReportsWrites) {
    ReportGate gate;
    gate.HoldFirstReport();
    harness->SetPauseHook([&](int ms) { gate.OnPause(ms); });
    ClickConnect();
    // The first report has its reply and is held before it shows it.
    ASSERT_TRUE(testing::WaitUntil([&] { return gate.Held(); }));
    EXPECT_EQ(harness->currentIp->Text(), "连接成功查询中...");

    ClickSwitchIp();  // the second connect stops the first report and starts its own
    ASSERT_TRUE(testing::WaitUntil([&] { return harness->currentIp->Text() == "203.0.113.11"; }));
    EXPECT_EQ(harness->location->Text(), "浙江省杭州市 联通");

    gate.Release();
    ASSERT_TRUE(harness->workers.WaitAll(std::chrono::seconds(20)));
    QCoreApplication::processEvents();
    EXPECT_EQ(harness->currentIp->Text(), "203.0.113.11");
    EXPECT_EQ(harness->location->Text(), "浙江省杭州市 联通");
}

TEST_F(SwitchIpTest, StoppedReportWritesNothingAfterwards) {
    ReportGate gate;
    gate.HoldFirstReport();
    harness->SetPauseHook([&](int ms) { gate.OnPause(ms); });
    ClickConnect();
    ASSERT_TRUE(testing::WaitUntil([&] { return gate.Held(); }));
    harness->panel->StopPublicIpReport();
    gate.Release();
    ASSERT_TRUE(harness->workers.WaitAll(std::chrono::seconds(20)));
    QCoreApplication::processEvents();
    EXPECT_EQ(harness->currentIp->Text(), "连接成功查询中...");
    EXPECT_EQ(harness->location->Text(), "连接成功查询中...");
}

TEST_F(SwitchIpTest, OfflineReportShowsTheNoNetworkPairAtThe15thAttemptAndGivesUp) {
    harness->internet.SetOnline(false);
    int offlinePauses = 0;
    std::string beforeFifteenth;
    std::string atFifteenth;
    harness->SetPauseHook([&](int ms) {
        if (toolkit::IsWindowThread() || ms != 500) {
            return;
        }
        ++offlinePauses;
        if (offlinePauses == 14) {
            beforeFifteenth = harness->currentIp->Text();
        } else if (offlinePauses == 15) {
            atFifteenth = harness->currentIp->Text() + "|" + harness->location->Text();
        }
    });
    ClickConnect();
    ASSERT_TRUE(harness->workers.WaitAll(std::chrono::seconds(20)));
    QCoreApplication::processEvents();
    EXPECT_EQ(beforeFifteenth, "连接成功查询中...");
    EXPECT_EQ(atFifteenth, "当前线路可能无网络|请重连或者更换线路");
    EXPECT_EQ(offlinePauses, 20);
    EXPECT_EQ(harness->internet.ProbeCount(), 40);
    EXPECT_EQ(harness->currentIp->Text(), "当前线路可能无网络");
    EXPECT_EQ(harness->location->Text(), "请重连或者更换线路");
    EXPECT_TRUE(standin.Requests().empty());
}

// A query that keeps failing is asked three times, then the labels say so
// instead of reading "连接成功查询中..." for good; one that answers at its second
// try shows its address.
TEST_F(SwitchIpTest, AReportWhoseQueriesFailEndsInAClearText) {
    struct Case {
        const char* name;
        std::function<void(standin::StandinService&)> fault;
    };
    const Case cases[] = {
        {"noReply", [](standin::StandinService& s) { s.SetCloseWithoutReply(true); }},
        {"errorPage",
         [](standin::StandinService& s) {
             s.ForceStatus(500);
             s.ReplaceBody("/ipinfohtml/", "<html><body>Internal Server Error</body></html>");
         }},
        {"brokenBody", [](standin::StandinService& s) { s.SetBrokenBody(true); }},
    };
    std::atomic<int> retryPauses = 0;
    harness->SetPauseHook([&](int ms) {
        if (!toolkit::IsWindowThread() && ms == kReportQueryPauseMs) {
            ++retryPauses;
        }
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin.ResetSwitches();
        standin.LimitSwitchesToPath("/ipinfohtml/");
        c.fault(standin);
        retryPauses = 0;
        harness->panel->StartPublicIpReport();
        ASSERT_TRUE(harness->workers.WaitAll(std::chrono::seconds(20)));
        QCoreApplication::processEvents();
        EXPECT_EQ(harness->currentIp->Text(), "IP查询失败");
        EXPECT_EQ(harness->location->Text(), "请重连或者更换线路");
        EXPECT_EQ(retryPauses, 2) << "three queries, two pauses between them";
    }
    // A query that answers at its second try shows its address.
    standin.ResetSwitches();
    harness->SetPauseHook([&](int ms) {
        if (!toolkit::IsWindowThread() && ms == kReportQueryPauseMs) {
            standin.ResetSwitches();
        }
    });
    standin.LimitSwitchesToPath("/ipinfohtml/");
    standin.SetCloseWithoutReply(true);
    harness->panel->StartPublicIpReport();
    ASSERT_TRUE(
        testing::WaitUntil([&] { return harness->currentIp->Text().rfind("203.0.113.", 0) == 0; }));
}

}  // namespace
}  // namespace tamsor::vpn
