// NetworkManager's state signals as the dialer's progress notifications, and the
// error codes and texts they end in.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/remote_access/networkmanager/nm_dial_progress.h"
#include "platform/remote_access/networkmanager/nm_errors.h"
#include "platform/system/gb18030.h"

namespace tamsor::platform::nm {
namespace {

struct Signal {
    bool vpn;  // VpnStateChanged, else the active connection's StateChanged
    uint32_t state;
    uint32_t reason;
};

std::vector<DialNotification> Notifications(const std::vector<Signal>& signals) {
    DialProgress progress;
    std::vector<DialNotification> seen{progress.Start()};
    for (const Signal& signal : signals) {
        const std::optional<DialNotification> notification =
            signal.vpn ? progress.OnVpnState(signal.state, signal.reason)
                       : progress.OnActiveState(signal.state, signal.reason);
        if (notification) {
            seen.push_back(*notification);
        }
    }
    return seen;
}

struct SequenceCase {
    const char* name;
    std::vector<Signal> signals;
    std::vector<DialNotification> expected;
};

void PrintTo(const SequenceCase& c, std::ostream* out) {
    *out << c.name;
}

class DialProgressTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(DialProgressTest, MapsTheSignals) {
    EXPECT_EQ(Notifications(GetParam().signals), GetParam().expected);
}

// Sequences as the daemon sends them (observed), and their edge cases.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DialProgressTest,
    ::testing::Values(
        SequenceCase{
            "Connects",
            {{false, 1, 1}, {true, 2, 1}, {true, 3, 1}, {true, 4, 1}, {false, 2, 1}, {true, 5, 1}},
            {{0, 0}, {5, 0}, {2, 0}, {12, 0}, {0x2000, 0}}},
        SequenceCase{"LoginFailure",
                     {{false, 1, 1}, {true, 2, 1}, {true, 3, 1}, {false, 4, 10}, {true, 6, 10}},
                     {{0, 0}, {5, 0}, {2, 0}, {0x2001, 691}}},
        // The same failure may end as DISCONNECTED with reason SERVICE_STOPPED.
        SequenceCase{"PluginStopsBeforeActivated",
                     {{true, 3, 1}, {false, 4, 4}, {true, 7, 4}},
                     {{0, 0}, {2, 0}, {0x2001, 629}}},
        // An active-connection end without a reason waits for the VPN's sharper one.
        SequenceCase{"VpnReasonDecides",
                     {{true, 3, 1}, {false, 4, 0}, {true, 6, 6}},
                     {{0, 0}, {2, 0}, {0x2001, 718}}},
        // After connected the dial is over: a later drop notifies nothing.
        SequenceCase{"DropAfterConnected",
                     {{true, 5, 1}, {false, 4, 0}, {true, 6, 0}, {true, 7, 4}},
                     {{0, 0}, {0x2000, 0}}},
        SequenceCase{"RepeatedAndUnknownStatesAreQuiet",
                     {{true, 1, 1}, {true, 0, 0}, {true, 3, 1}, {true, 3, 1}, {true, 42, 1}},
                     {{0, 0}, {2, 0}}}),
    [](const ::testing::TestParamInfo<SequenceCase>& test) {
        return std::string(test.param.name);
    });

TEST(DialProgressServiceTest, LosingNetworkManagerEndsTheDialOnce) {
    DialProgress progress;
    progress.Start();
    EXPECT_EQ(progress.OnServiceLost(), (DialNotification{0x2001, kNetworkManagerUnreachable}));
    EXPECT_EQ(progress.OnServiceLost(), std::nullopt);
    EXPECT_EQ(progress.OnVpnState(5, 1), std::nullopt);
}

// Every reason has an error code with its own text; the dialer shows the text
// after "错误代码:" in a 100-byte buffer of the system's code page, so each
// text fits in 99 bytes of GB18030 and is never cut inside a character.
TEST(ErrorTextTest, EveryReasonHasAShortText) {
    for (uint32_t reason = 0; reason <= 20; ++reason) {
        const uint32_t code = CodeForReason(reason);
        EXPECT_NE(code, 0u) << reason;
        const std::string text = TextForCode(code);
        const std::optional<std::string> local = Utf8ToGb18030(text);
        ASSERT_TRUE(local.has_value()) << text;
        EXPECT_LT(local->size(), 100u) << text;
    }
    EXPECT_EQ(CodeForReason(10), 691u);
    EXPECT_EQ(TextForCode(691), "由于用户名或密码无效，访问被拒绝。");
    EXPECT_EQ(TextForCode(12345), "VPN 连接出错，错误 12345。");
}

// A refused call: the D-Bus error name decides the code, and the text says what
// the user can do about it.
TEST(ErrorTextTest, RefusedCallsReadClearly) {
    struct Case {
        const char* errorName;
        const char* serviceType;
        uint32_t code;
        const char* textHas;
    };
    const Case cases[] = {
        {"org.freedesktop.DBus.Error.ServiceUnknown", "", 711, "NetworkManager"},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", "", 711, "正在运行"},
        {"org.freedesktop.DBus.Error.NoReply", "", 638, "响应"},
        {"org.freedesktop.NetworkManager.PermissionDenied", "", 5, "拒绝访问"},
        {"org.freedesktop.NetworkManager.Settings.PermissionDenied", "", 5, "无权"},
        {"org.freedesktop.DBus.Error.AccessDenied", "", 5, "拒绝访问"},
        {"org.freedesktop.NetworkManager.ConnectionNotAvailable",
         "org.freedesktop.NetworkManager.pptp", 781, "network-manager-pptp"},
        {"org.freedesktop.NetworkManager.ConnectionNotAvailable",
         "org.freedesktop.NetworkManager.l2tp", 782, "network-manager-l2tp"},
        {"org.freedesktop.NetworkManager.ConnectionNotAvailable",
         "org.freedesktop.NetworkManager.sstp", 783, "network-manager-sstp"},
        {"org.freedesktop.NetworkManager.UnknownConnection", "", 668, "网络连接"},
        {"org.freedesktop.NetworkManager.ConnectionAlreadyActive", "", 602, "建立中"},
        {"org.freedesktop.NetworkManager.Settings.InvalidProperty", "", 788, "拒绝"},
        {"org.example.Something", "", 800, "VPN"},
    };
    for (const Case& c : cases) {
        const uint32_t code = CodeForDbusError(c.errorName, c.serviceType);
        EXPECT_EQ(code, c.code) << c.errorName;
        EXPECT_NE(TextForCode(code).find(c.textHas), std::string::npos) << c.errorName;
    }
}

// A refused authorisation says what is missing and names the README's section
// on it; the whole text fits the dialer's buffer, so the name is never cut off,
// and that section exists and grants exactly the two actions the dialer uses.
TEST(ErrorTextTest, AccessDeniedPointsToTheReadmesPolkitRules) {
    const std::string text = TextForCode(kAccessDenied);
    EXPECT_EQ(text.rfind("拒绝访问。", 0), 0u) << text;
    for (const char* missing : {"本地桌面会话", "polkit", "README"}) {
        EXPECT_NE(text.find(missing), std::string::npos) << missing;
    }
    const std::optional<std::string> local = Utf8ToGb18030(text);
    ASSERT_TRUE(local.has_value());
    EXPECT_LT(local->size(), 100u) << text;

    const std::string open = "“";
    const size_t nameAt = text.find(open);
    const size_t nameEnd = text.find("”", nameAt);
    ASSERT_NE(nameEnd, std::string::npos) << text;
    const std::string name = text.substr(nameAt + open.size(), nameEnd - nameAt - open.size());
    // The lines under the heading that holds the name, up to the next heading.
    std::ifstream readme(TAMSOR_SOURCE_DIR "/README.md");
    ASSERT_TRUE(readme.is_open());
    std::string body;
    bool inSection = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("#", 0) == 0) {
            if (inSection) {
                break;
            }
            inSection = line.find(name) != std::string::npos;
        } else if (inSection) {
            body += line + "\n";
        }
    }
    ASSERT_FALSE(body.empty()) << "no README heading names " << name;
    std::set<std::string> granted;
    const std::regex actionId("action\\.id == \"([^\"]+)\"");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), actionId);
         it != std::sregex_iterator(); ++it) {
        granted.insert((*it)[1].str());
    }
    EXPECT_EQ(granted, (std::set<std::string>{"org.freedesktop.NetworkManager.settings.modify.own",
                                              "org.freedesktop.NetworkManager.network-control"}));
    EXPECT_NE(body.find("polkit.Result.YES"), std::string::npos);
}

}  // namespace
}  // namespace tamsor::platform::nm
