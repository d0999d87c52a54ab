// The user's path on the real NetworkManager: the connect button dials through
// the daemon, the window reads "连接成功" with the public IP and its location from
// the stand-in service, switch IP brings another address, a foreign VPN is left
// alone, and the disconnect hangs up Tamsor's tunnel only.
#include <QTest>
#include <QWidget>
#include <cstdlib>

#include "platform/internet/curl_internet.h"
#include "platform/system/simulated_system.h"
#include "platform/toolkit/image_button.h"
#include "platform/toolkit/transparent_label.h"
#include "platform/toolkit/workers.h"
#include "tests/integration/networkmanager_fixture.h"
#include "tools/standin-service/standin_service.h"
#include "vpn/connection_panel.h"
#include "vpn/dialer_state.h"

namespace tamsor::nmtest {
namespace {

platform::Configuration ConfigFor(const standin::StandinService& standin) {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    platform::Configuration config = platform::Configuration::Defaults();
    // HTTPS is the primary base and plain HTTP the fallback; the online probe uses the HTTP base.
    config.primaryBaseUrl = standin.HttpsBaseUrl();
    config.fallbackBaseUrl = standin.HttpBaseUrl();
    config.onlineProbeUrl = standin.HttpBaseUrl() + "/probe";
    config.caFile = standin.CaFile();
    return config;
}

class NetworkManagerConnectTest : public NetworkManagerDialerTest {
protected:
    void SetUp() override {
        NetworkManagerDialerTest::SetUp();
        // The base may skip, for example without a usable daemon, or fail; nothing of this fixture
        // is started then, and TearDown still runs.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        std::string error;
        ASSERT_TRUE(standin_.Start(&error)) << error;
        // config_ must be set before internet_ is built over it, and internet_ before MakePanel,
        // which dereferences it.
        config_ = ConfigFor(standin_);
        internet_ = std::make_unique<platform::CurlInternet>(config_);
        values_.protocol = "SSTP";
        values_.chosenServer = "vpn1.example";
        MakePanel("secret");
        // Clicks reach the panel through the buttons' signals, so QTest::mouseClick drives the
        // same path as a user; window_ as the context object ends the connections with the window.
        QObject::connect(&connectButton_, &QAbstractButton::clicked, &window_,
                         [this] { panel_->ConnectButtonClicked(); });
        QObject::connect(&switchIpButton_, &QAbstractButton::clicked, &window_,
                         [this] { panel_->SwitchIpClicked(); });
        window_.resize(929, 604);
        window_.show();
        // Sets the connect button's tag for the idle state before any click.
        panel_->RefreshConnectButton();
    }

    // The panel over the real dialer, dialling with this tunnel password.
    void MakePanel(const std::string& password) {
        // The old panel is destroyed before the new one is built over the same controls.
        panel_.reset();
        panel_ = std::make_unique<vpn::ConnectionPanel>(
            vpn::ConnectionControls{&connectButton_, &status_, &currentIp_, &location_},
            vpn::ConnectionServices{*dialer_,
                                    *internet_,
                                    service::ServiceClient(*internet_, osVersion_, config_),
                                    workers_,
                                    state_,
                                    values_,
                                    [password] {
                                        // The password is captured by value, so the credentials do
                                        // not depend on the caller's string.
                                        return vpn::Credentials{"test", password};
                                    },
                                    {},
                                    {{}, {}}});
    }

    void TearDown() override {
        workers_.StopAll();
        workers_.WaitAll(std::chrono::seconds(30));
        panel_.reset();
        standin_.Stop();
        NetworkManagerDialerTest::TearDown();
    }

    // Waits, with window events flowing, until the report has written an address.
    bool WaitForAddressOtherThan(const std::string& previous) {
        return WaitUntil([&] {
            const std::string ip = currentIp_.Text();
            // A prefix test: the address must start with "203.0.113." and differ from previous.
            // With previous "" any such address passes, while the initial "- -" never does.
            return ip.rfind("203.0.113.", 0) == 0 && ip != previous;
        });
    }

    standin::StandinService standin_;
    platform::Configuration config_;
    std::unique_ptr<platform::CurlInternet> internet_;
    platform::SimulatedOsVersion osVersion_;
    toolkit::Workers workers_;
    vpn::DialerState state_;
    vpn::ConnectionValues values_;
    QWidget window_;
    toolkit::ImageButton connectButton_{&window_, "超级按钮_连接", {709, 463, 140, 34}};
    toolkit::ImageButton switchIpButton_{&window_, "超级按钮_切换IP", {709, 520, 140, 34}};
    toolkit::TransparentLabel status_{&window_, "透明标签_连接状态", {556, 581, 372, 17}, "未连接"};
    toolkit::TransparentLabel currentIp_{&window_, "透明标签_当前IP", {372, 499, 260, 25}, "- -"};
    toolkit::TransparentLabel location_{&window_, "透明标签_归属地", {372, 526, 260, 25}, "- -"};
    std::unique_ptr<vpn::ConnectionPanel> panel_;
};

TEST_F(NetworkManagerConnectTest, ConnectSwitchAndDisconnectFromTheButtons) {
    const QString foreignProfile = ActivateForeignVpn(QStringLiteral("Other VPN"), 0x2);
    const std::string foreign = ForeignListedName(foreignProfile);
    // Before the dial only the foreign VPN is listed, so the later lists show exactly what Tamsor
    // adds.
    ASSERT_TRUE(WaitUntil([&] { return ListedNames() == std::vector<std::string>{foreign}; }));

    QTest::mouseClick(&connectButton_, Qt::LeftButton);
    // Checked right after the click: the dial has ended by the time the click returns, while the
    // address and location come later.
    EXPECT_EQ(panel_->LastDialResult(), vpn::DialResult::Connected);
    EXPECT_EQ(status_.Text(), "连接成功");
    EXPECT_EQ(connectButton_.Tag(), "断开");
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{foreign, "Tamsor"}));
    ASSERT_TRUE(WaitForAddressOtherThan(""));
    const std::string first = currentIp_.Text();
    EXPECT_FALSE(location_.Text().empty());
    // The location must be filled in, not left at the text shown while connecting.
    EXPECT_NE(location_.Text(), "连接中...");

    QTest::mouseClick(&switchIpButton_, Qt::LeftButton);
    EXPECT_EQ(status_.Text(), "连接成功");
    ASSERT_TRUE(WaitForAddressOtherThan(first));
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{foreign, "Tamsor"}));
    // All background work of the switch must end before the disconnect click.
    ASSERT_TRUE(workers_.WaitAll(std::chrono::seconds(30)));

    QTest::mouseClick(&connectButton_, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return ListedNames() == std::vector<std::string>{foreign}; }));
    // The tag is refreshed explicitly once the tunnel has left the list, then must read "连接"
    // again.
    panel_->RefreshConnectButton();
    EXPECT_EQ(connectButton_.Tag(), "连接");
    // The foreign VPN's profile survives Tamsor's hang-up.
    EXPECT_FALSE(ProfileSettings(foreignProfile).isEmpty());
}

TEST_F(NetworkManagerConnectTest, LoginFailureShowsItsTextAndNoTunnel) {
    MakePanel("wrong");
    panel_->ConnectButtonClicked();
    EXPECT_EQ(panel_->LastDialResult(), vpn::DialResult::Failed);
    // A substring search: the status may hold more text around the error message.
    EXPECT_NE(status_.Text().find("由于用户名或密码无效，访问被拒绝。"), std::string::npos)
        << status_.Text();
    // After the failed login no tunnel at all is listed.
    EXPECT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));
}

}  // namespace
}  // namespace tamsor::nmtest
