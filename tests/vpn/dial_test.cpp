// Dialing through the connect button: the entry, the progress texts, the wait and
// its outcomes, and the disconnect.
#include <gtest/gtest.h>

#include <cctype>

#include "platform/remote_access/networkmanager/nm_dial_progress.h"
#include "tests/vpn/panel_fixture.h"
#include "vpn/connections.h"
#include "vpn/dial_state_text.h"
#include "vpn/dialer_texts.h"

namespace tamsor::vpn {
namespace {

using platform::SimulatedRemoteAccess;
using DialTest = PanelTest;

// Each state is checked twice: DialStateText must give the expected text directly, and the same
// text must then reach both the status label and the harness's dial status after OnDialProgress is
// called from a separate thread. States with no entry in the table, such as 22, 4100 and 8194,
// fall back to their decimal number.
TEST_F(DialTest, EveryDialStateShowsItsTextInTheStatusLabel) {
    struct Case {
        uint32_t state;
        const char* text;
    };
    const Case cases[] = {
        {0, "正在打开端口"},
        {1, "端口打开"},
        {2, "正在连接设备"},
        {3, "DeviceConnected"},
        {4, "所有设备已连接上"},
        {5, "开始认证"},
        {6, "AuthenticationNotify"},
        {7, "认证测试"},
        {8, "CallbackRequested"},
        {9, "ChangePasswordRequested"},
        {10, "ProjectionPhaseStarted"},
        {11, "LinkSpeedCalculation"},
        {12, "认证通过"},
        {13, "ReauthenticationStarted"},
        {14, "Authenticated"},
        {15, "PreparationForCallback"},
        {16, "WaitingForModemReset"},
        {17, "WaitingForCallback"},
        {18, "Projected"},
        {19, "StartAuthentication"},
        {20, "CallbackComplete"},
        {21, "正在登录网络"},
        {4096, "Interactive"},
        {4097, "RetryAuthentication"},
        {4098, "CallbackSetByCaller"},
        {4099, "PasswordExpired"},
        {8192, "连接成功"},
        {8193, "断开连接"},
        // States the table does not name show as their number.
        {22, "22"},
        {4100, "4100"},
        {8194, "8194"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // With error 0 the state alone picks the text; a nonzero error instead yields the
        // error-code form checked at the end of this file.
        EXPECT_EQ(DialStateText(remote(), c.state, 0), c.text);
        // From a thread of the dialer, as the service calls it.
        std::thread([&] { harness->panel->OnDialProgress(0xCCCD, c.state, 0); }).join();
        // The label is polled rather than read once, because the update made from the other thread
        // need not have landed by the time join returns.
        EXPECT_TRUE(testing::WaitUntil([&] { return Status() == c.text; })) << Status();
        EXPECT_EQ(harness->state.DialStatus(), c.text);
    }
}

// A single click runs the whole path (write the entry, dial, wait for the outcome) before
// returning, which is why LastDialResult and the tag can be read at once, while the address and
// location labels fill in later and need WaitUntil.
TEST_F(DialTest, ConnectWritesTheEntryDialsAndShowsTheAddress) {
    ClickConnect();
    EXPECT_EQ(harness->panel->LastDialResult(), DialResult::Connected);
    EXPECT_EQ(Tag(), "断开");
    EXPECT_EQ(harness->afterConnectCalls, 1);
    ASSERT_TRUE(testing::WaitUntil([&] { return harness->ShowsAddress(); }));
    EXPECT_EQ(harness->currentIp->Text(), "203.0.113.10");
    EXPECT_EQ(harness->location->Text(), "广东省深圳市 电信");
    EXPECT_EQ(Status(), "连接成功");
    EXPECT_FALSE(harness->panel->IsAbnormalDrop());

    // Exactly one dial is recorded; its credentials and every field of the written entry are
    // compared against fixed values, so any change in how the entry is built fails here.
    ASSERT_EQ(remote().Dials().size(), 1u);
    const platform::DialParams params = remote().Dials()[0];
    EXPECT_EQ(params.entryName, "Tamsor");
    EXPECT_EQ(params.phoneNumber, "");
    EXPECT_EQ(params.userName, "test");
    EXPECT_EQ(params.password, "test123");
    EXPECT_EQ(params.domain, "");
    const platform::VpnEntry entry = remote().Entries().at("Tamsor");
    EXPECT_EQ(entry.options, 0x3D0D0210u);
    EXPECT_EQ(entry.options2, 0x6Fu);
    EXPECT_EQ(entry.netProtocols, 4u);
    EXPECT_EQ(entry.framingProtocol, 1u);
    EXPECT_EQ(entry.deviceType, "vpn");
    EXPECT_EQ(entry.dialMode, 1u);
    EXPECT_EQ(entry.dialExtraPercent, 75u);
    EXPECT_EQ(entry.dialExtraSampleSeconds, 120u);
    EXPECT_EQ(entry.hangUpExtraPercent, 10u);
    EXPECT_EQ(entry.hangUpExtraSampleSeconds, 120u);
    EXPECT_EQ(entry.idleDisconnectSeconds, 0u);
    EXPECT_EQ(entry.type, 2u);
    EXPECT_EQ(entry.encryptionType, 3u);
    EXPECT_EQ(entry.redialCount, 0u);
    EXPECT_EQ(entry.redialPause, 1u);
    // The first dial of the run starts from a fresh phonebook.
    EXPECT_EQ(remote().DeletedPhonebooks(), std::vector<std::string>{"/simulated/pbk/Tamsor.pbk"});
    // The phonebook path is kept in the dialer state, so later dials of the run reuse it instead
    // of deleting it again.
    EXPECT_EQ(harness->state.phonebookPath, "/simulated/pbk/Tamsor.pbk");

    // Disconnect: hung up, the labels say so, the button dials again.
    ClickConnect();
    // With the tag showing the disconnect text, the click hangs up instead of dialing; the address
    // labels are reset to their placeholder and no connection stays listed.
    EXPECT_EQ(Status(), "已断开");
    EXPECT_EQ(harness->currentIp->Text(), "- -");
    EXPECT_EQ(harness->location->Text(), "- -");
    EXPECT_EQ(Tag(), "连接");
    EXPECT_FALSE(harness->panel->IsAbnormalDrop());
    EXPECT_TRUE(remote().Connections().empty());

    // A second dial of the run keeps the phonebook and only rewrites the entry.
    ClickConnect();
    EXPECT_EQ(harness->panel->LastDialResult(), DialResult::Connected);
    // Still one deleted phonebook while the dial count reaches 2: only the run's first dial starts
    // from a fresh phonebook.
    EXPECT_EQ(remote().DeletedPhonebooks().size(), 1u);
    EXPECT_EQ(remote().Dials().size(), 2u);
}

// The protocol setting alone changes the entry's server address, VPN strategy and device: SSTP's
// address carries the port 4433, and IKEv2 leaves the address and device empty with strategy 0.
TEST_F(DialTest, ProtocolChoosesAddressStrategyAndDevice) {
    struct Case {
        const char* protocol;
        const char* address;
        uint32_t strategy;
        const char* device;
    };
    for (const Case& c :
         {Case{"PPTP", "gd-sz-ct1.lines.tamsor.example", 1, "WAN Miniport (PPTP)"},
          Case{"L2TP", "gd-sz-ct1.lines.tamsor.example", 3, "WAN Miniport (L2TP)"},
          Case{"SSTP", "gd-sz-ct1.lines.tamsor.example:4433", 5, "WAN Miniport (SSTP)"},
          Case{"IKEv2", "", 0, ""}}) {
        SCOPED_TRACE(c.protocol);
        harness->values.protocol = c.protocol;
        ClickConnect();
        const platform::VpnEntry entry = remote().Entries().at("Tamsor");
        EXPECT_EQ(entry.serverAddress, c.address);
        EXPECT_EQ(entry.vpnStrategy, c.strategy);
        EXPECT_EQ(entry.deviceName, c.device);
        // Each case connects and then disconnects so the next one starts from the connect tag;
        // ASSERT stops the test if a toggle fails, since later cases would otherwise click from
        // the wrong state.
        ASSERT_EQ(Tag(), "断开");
        ClickConnect();
        ASSERT_EQ(Tag(), "连接");
    }
}

// The IPv6 option is read from the settings file at each dial and is on unless
// it says exactly "no": a file that never heard of it holds IPv6 in the tunnel.
TEST_F(DialTest, Ipv6LeakOptionReachesTheEntryAtEachDialAndIsOnUnlessNo) {
    struct Case {
        const char* stored;  // nullptr: the key is not in the file
        bool blocked;
    };
    // The settings file is not reset between cases, so order matters: the absent case runs before
    // any write, "NO" shows the match is case-sensitive, and the final "no" after "NO" shows the
    // value is read again at each dial rather than kept.
    for (const Case& c : {Case{nullptr, true}, Case{"no", false}, Case{"yes", true}, Case{"", true},
                          Case{"NO", true}, Case{"no", false}}) {
        SCOPED_TRACE(c.stored == nullptr ? "absent" : c.stored);
        if (c.stored != nullptr) {
            ASSERT_TRUE(harness->Settings().Write(service::kBlockIpv6Leak, c.stored));
        }
        ClickConnect();
        ASSERT_EQ(Tag(), "断开");
        EXPECT_EQ(remote().Entries().at("Tamsor").blockIpv6Leak, c.blocked);
        ClickConnect();
        ASSERT_EQ(Tag(), "连接");
    }
}

// Both cases script the same states: 0, then 5, then 5 carrying the error, then success. The wait
// must stop at the error, so three notifications are counted and never four. Only the port-closed
// error, whose text holds a fault fragment (see IsFaultText below) and gains the generic prefix,
// is hung up; the authentication error leaves the attempt listed.
TEST_F(DialTest, ErrorNotificationsEndTheWaitAsFailedAndOnlyANotTextHangsUp) {
    struct Case {
        uint32_t error;
        std::string status;
        bool hungUp;
    };
    const std::string portClosed =
        "错误代码:619 不能建立到远程计算机的连接，所以用于此连接的端口已关闭。";
    for (const Case& c :
         {Case{SimulatedRemoteAccess::kErrorAuthentication,
               "错误代码:691 由于用户名或密码无效，访问被拒绝。", false},
          Case{SimulatedRemoteAccess::kErrorPortClosed,
               "发生错误，如果多次出现该错误请重启网络或系统。" + portClosed, true}}) {
        SCOPED_TRACE(c.error);
        // Dropping everything and refreshing the button puts each case back on the connect tag,
        // whatever the previous case left listed.
        remote().DropAll();
        harness->panel->RefreshConnectButton();
        const size_t hangUpsBefore = remote().HangUps().size();
        const size_t notificationsBefore = remote().NotificationCount();
        remote().SetScript({{0, 0}, {5, 0}, {5, c.error}, {SimulatedRemoteAccess::kConnected, 0}});
        ClickConnect();
        EXPECT_EQ(harness->panel->LastDialResult(), DialResult::Failed);
        EXPECT_TRUE(testing::WaitUntil([&] { return Status() == c.status; })) << Status();
        const platform::ConnectionHandle handle = harness->state.dialHandle;
        const auto hangUps = remote().HangUps();
        // The search starts after the hang-ups counted before this case, so a hang-up of the same
        // handle in an earlier case cannot count.
        const bool hungUp = std::find(hangUps.begin() + static_cast<long>(hangUpsBefore),
                                      hangUps.end(), handle) != hangUps.end();
        EXPECT_EQ(hungUp, c.hungUp);
        // A failed attempt stays listed until it is hung up, as with the system
        // dialer; the button follows the list.
        EXPECT_EQ(Tag(), c.hungUp ? "连接" : "断开");
        // The dial ended at the failure: the success after it never came.
        EXPECT_EQ(remote().NotificationCount() - notificationsBefore, 3u);
    }
}

// When writing the entry fails, no dial is made; the address labels keep the in-progress text set
// before the write, and the tag returns to connect.
TEST_F(DialTest, EntryNotWrittenDialsNothingAndSaysWhy) {
    remote().SetWriteResult(SimulatedRemoteAccess::kErrorNoVpn);
    ClickConnect();
    EXPECT_EQ(harness->panel->LastDialResult(), DialResult::EntryNotWritten);
    EXPECT_TRUE(remote().Dials().empty());
    EXPECT_EQ(harness->currentIp->Text(), "连接中...");
    EXPECT_EQ(harness->location->Text(), "连接中...");
    EXPECT_EQ(Status(), "无法建立 VPN 连接。");
    EXPECT_EQ(Tag(), "连接");
}

TEST_F(DialTest, RefusedStartHangsUpTheAttemptAndSaysWhy) {
    remote().SetDialResult(SimulatedRemoteAccess::kErrorNoVpn);
    ClickConnect();
    EXPECT_EQ(harness->panel->LastDialResult(), DialResult::StartRefused);
    EXPECT_EQ(harness->state.DialStatus(), "无法建立 VPN 连接。");
    EXPECT_EQ(Status(), "无法建立 VPN 连接。");
    EXPECT_EQ(harness->currentIp->Text(), "连接中...");
    EXPECT_EQ(Tag(), "连接");
    // No poll pauses were taken: a refused start never enters the wait.
    EXPECT_EQ(harness->WindowPollPauses(), 0);
}

// With the dialer held, no outcome ever arrives, so the wait runs its full 5000 pauses of 20 ms
// each, 100000 ms as counted by the harness, and then gives up without hanging up.
TEST_F(DialTest, TimeOutEndsAfter5000PollsWithoutHangingUp) {
    remote().SetHold(true);
    ClickConnect();
    EXPECT_EQ(harness->panel->LastDialResult(), DialResult::TimedOut);
    EXPECT_EQ(harness->WindowPollPauses(), 5000);
    EXPECT_EQ(harness->PausedMs(), 5000 * 20);
    EXPECT_TRUE(remote().HangUps().empty());
    EXPECT_EQ(Status(), "未连接");
    // The attempt is still listed, so the window takes it for a tunnel.
    EXPECT_EQ(Tag(), "断开");
    remote().SetHold(false);
}

// The pause hook runs on every pause; it acts once, on the third dial poll of the window thread,
// clicking both buttons mid-wait and then releasing the hold so the first dial can finish as
// Connected.
TEST_F(DialTest, ClicksWhileADialWaitsStartNoSecondDial) {
    remote().SetHold(true);
    int polls = 0;
    harness->SetPauseHook([&](int ms) {
        // Because of short-circuit evaluation, polls is only incremented for window-thread pauses
        // of the dial-poll length, so other pauses never advance the count.
        if (!toolkit::IsWindowThread() || ms != kDialPollMs || ++polls != 3) {
            return;
        }
        // Inside the wait: the window still takes clicks.
        ClickConnect();
        ClickSwitchIp();
        EXPECT_EQ(harness->currentIp->Text(), "连接中...");
        remote().SetHold(false);
    });
    ClickConnect();
    EXPECT_EQ(harness->panel->LastDialResult(), DialResult::Connected);
    EXPECT_EQ(remote().Dials().size(), 1u);
    EXPECT_TRUE(remote().HangUps().empty());
    EXPECT_EQ(Tag(), "断开");
}

// A connection under another entry name is neither counted nor hung up, even with a VPN device
// type. Later, when Tamsor's own entry drops while it stays listed, the window still counts an
// abnormal drop, and the next click only disconnects, leaving the other connection in place.
TEST_F(DialTest, AnotherProgramsVpnIsNeitherCountedNorHungUp) {
    remote().AddConnection({0, "other-program", "vpn", "WAN Miniport (PPTP)"});
    harness->panel->RefreshConnectButton();
    EXPECT_FALSE(IsVpnConnected(remote()));
    EXPECT_EQ(Tag(), "连接");
    HangUp(remote(), harness->state, "");
    EXPECT_TRUE(remote().HangUps().empty());

    ClickConnect();
    ASSERT_EQ(Tag(), "断开");
    // Tamsor's tunnel falls while the other one stays up: a drop all the same.
    remote().DropEntry("Tamsor");
    EXPECT_TRUE(harness->panel->IsAbnormalDrop());
    ClickConnect();  // the tag still says "断开": a disconnect, never a dial
    EXPECT_EQ(remote().Dials().size(), 1u);
    EXPECT_EQ(Status(), "已断开");
    ASSERT_EQ(remote().Connections().size(), 1u);
    EXPECT_EQ(remote().Connections()[0].entryName, "other-program");
    EXPECT_FALSE(harness->panel->IsAbnormalDrop());
}

// After a successful dial the list call is made to fail with 603: the tunnel then counts as gone
// and no hang-up happens, although our connection is still in the simulated list, and the
// refreshed button returns to connect.
TEST_F(DialTest, ListFailureCountsAsNoTunnel) {
    ClickConnect();
    remote().SetListResult(603);
    EXPECT_FALSE(IsVpnConnected(remote()));
    const size_t hangUps = remote().HangUps().size();
    HangUp(remote(), harness->state, "");
    EXPECT_EQ(remote().HangUps().size(), hangUps);
    harness->panel->RefreshConnectButton();
    EXPECT_EQ(Tag(), "连接");
}

// No state name in English reaches the window: every dial state the
// NetworkManager dialer reports, whatever the daemon sends, has a Chinese text
// (errors have their own texts, tested with the dialer).
TEST(DialStateTextTest, EveryStateTheNetworkManagerDialerReportsReadsInChinese) {
    // For every limit from 0 to 10, a fresh DialProgress is fed the VPN states 0 through that
    // limit; notifications that carry an error are left out. Every remaining text must contain no
    // ASCII letter, tested byte by byte, so the bytes of UTF-8 Chinese characters pass while any
    // English state name fails.
    platform::SimulatedRemoteAccess remote;
    for (uint32_t vpnState = 0; vpnState <= 10; ++vpnState) {
        platform::nm::DialProgress progress;
        std::vector<platform::nm::DialNotification> told{progress.Start()};
        for (uint32_t state = 0; state <= vpnState; ++state) {
            if (auto notification = progress.OnVpnState(state, 1);
                notification && notification->error == 0) {
                told.push_back(*notification);
            }
        }
        for (const platform::nm::DialNotification& notification : told) {
            const std::string text = DialStateText(remote, notification.state, notification.error);
            EXPECT_EQ(std::count_if(text.begin(), text.end(),
                                    [](unsigned char c) { return std::isalpha(c) != 0; }),
                      0)
                << notification.state << ": " << text;
        }
    }
}

// Any text holding the success phrase anywhere counts as Connected, but failure markers win even
// when the success phrase is also present; empty and intermediate texts are Pending.
TEST(DialStateTextTest, VerdictAndFaultRules) {
    EXPECT_EQ(VerdictOf(""), DialVerdict::Pending);
    EXPECT_EQ(VerdictOf("认证通过"), DialVerdict::Pending);
    EXPECT_EQ(VerdictOf("连接成功"), DialVerdict::Connected);
    EXPECT_EQ(VerdictOf("前缀连接成功后缀"), DialVerdict::Connected);
    for (const char* failed : {"错误代码:691", "连接失败", "访问被拒绝", "连接成功 但错误"}) {
        EXPECT_EQ(VerdictOf(failed), DialVerdict::Failed) << failed;
    }
    // IsFaultText looks for fault fragments: the port-closed wording matches, while the
    // authentication message does not.
    EXPECT_TRUE(IsFaultText("不能建立"));
    EXPECT_FALSE(IsFaultText("由于用户名或密码无效，访问被拒绝。"));
}

TEST(DialStateTextTest, SystemTextIsCutToTheDialersBuffer) {
    // 60 ASCII bytes and 30 three-byte characters: 60 + 2 × 19 = 98 bytes fit the
    // 99 the buffer holds besides its zero.
    class Chinese : public platform::SimulatedRemoteAccess {
    public:
        // Returns 60 ASCII bytes followed by 30 Chinese characters, more than the dialer's buffer
        // can hold.
        std::string ErrorText(uint32_t) override {
            std::string text(60, 'x');
            for (int i = 0; i < 30; ++i) {
                text += "不";
            }
            return text;
        }
    };
    Chinese remoteAccess;
    std::string expected(60, 'x');
    for (int i = 0; i < 19; ++i) {
        expected += "不";
    }
    // The cut keeps all the ASCII bytes and only 19 whole characters, never splitting a character.
    EXPECT_EQ(SystemErrorText(remoteAccess, 1), expected);
    // A nonzero error makes the state text the error-code prefix, the number and a space, followed
    // by the cut system text.
    EXPECT_EQ(DialStateText(remoteAccess, 0, 1), "错误代码:1 " + expected);
}

}  // namespace
}  // namespace tamsor::vpn
