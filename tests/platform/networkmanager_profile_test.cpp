// How a phonebook entry becomes a NetworkManager VPN profile.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/remote_access/networkmanager/nm_profile.h"

namespace tamsor::platform::nm {
namespace {

using Data = std::map<std::string, std::string>;

// Only the fields the profile reads are set. The default options include bit 0x10, which
// DefaultRouteFollowsTheRemoteGatewayOption ties to neverDefault being false.
VpnEntry Entry(uint32_t strategy, const std::string& server, uint32_t options = 0x3D0D0210) {
    VpnEntry entry;
    entry.options = options;
    entry.serverAddress = server;
    entry.vpnStrategy = strategy;
    return entry;
}

// One protocol's expectation: the strategy number given to the entry, the server text, the
// plug-in's service type and its exact data map.
struct ProfileCase {
    const char* name;
    uint32_t strategy;
    const char* server;
    const char* serviceType;
    Data data;
};

// Lets gtest print a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const ProfileCase& c, std::ostream* out) {
    *out << c.name;
}

class ProfileTest : public ::testing::TestWithParam<ProfileCase> {};

// The data each plug-in gets, exactly: an unknown key would fail the plug-in's
// connect, and SSTP never skips the certificate check.
TEST_P(ProfileTest, MapsTheEntryToThePluginsData) {
    const ProfileCase& c = GetParam();
    // With the second and fifth fields empty, the entry's own server stays the gateway and no
    // domain key appears (compare DialNumberAndDomainOverrideTheEntry). The space and ampersand in
    // the password must reach the secrets unchanged.
    const DialParams dial{"Tamsor", "", "account", "p@ss word&", ""};
    const std::optional<Profile> profile =
        MakeProfile("Tamsor", Entry(c.strategy, c.server), "alice", &dial);
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->id, "Tamsor");
    EXPECT_EQ(profile->serviceType, c.serviceType);
    // The profile is limited to the user passed in, in NetworkManager's user:<name>: permission
    // form.
    EXPECT_EQ(profile->permission, "user:alice:");
    EXPECT_FALSE(profile->neverDefault);
    EXPECT_EQ(profile->data, c.data);
    // The password goes only into secrets; data carries password-flags 0 in its place.
    EXPECT_EQ(profile->secrets, (Data{{"password", "p@ss word&"}}));
}

// Strategies 1, 3 and 5 select PPTP, L2TP and SSTP. All three get refuse-eap, and only SSTP's
// gateway keeps a port.
INSTANTIATE_TEST_SUITE_P(Protocols, ProfileTest,
                         ::testing::Values(ProfileCase{"PPTP",
                                                       1,
                                                       "vpn.example",
                                                       "org.freedesktop.NetworkManager.pptp",
                                                       {{"gateway", "vpn.example"},
                                                        {"user", "account"},
                                                        {"password-flags", "0"},
                                                        {"refuse-eap", "yes"},
                                                        {"require-mppe", "yes"},
                                                        {"require-mppe-128", "yes"}}},
                                           ProfileCase{"L2TP",
                                                       3,
                                                       "vpn.example",
                                                       "org.freedesktop.NetworkManager.l2tp",
                                                       {{"gateway", "vpn.example"},
                                                        {"user", "account"},
                                                        {"password-flags", "0"},
                                                        {"refuse-eap", "yes"},
                                                        {"ipsec-enabled", "no"}}},
                                           ProfileCase{"SSTP",
                                                       5,
                                                       "vpn.example:4433",
                                                       "org.freedesktop.NetworkManager.sstp",
                                                       {{"gateway", "vpn.example:4433"},
                                                        {"user", "account"},
                                                        {"password-flags", "0"},
                                                        {"refuse-eap", "yes"},
                                                        {"connection-type", "password"}}}),
                         [](const ::testing::TestParamInfo<ProfileCase>& test) {
                             return std::string(test.param.name);
                         });

TEST(ProfileEntryTest, WrittenEntryCarriesNoAccountAndNoSecret) {
    // Without dial parameters the profile carries neither a user key nor any secret.
    const std::optional<Profile> profile = MakeProfile("Tamsor", Entry(1, "vpn.example"), "alice");
    ASSERT_TRUE(profile.has_value());
    EXPECT_FALSE(profile->data.contains("user"));
    EXPECT_TRUE(profile->secrets.empty());
}

TEST(ProfileEntryTest, DefaultRouteFollowsTheRemoteGatewayOption) {
    // Options 0 leave bit 0x10 clear, and 0x10 sets it; the profile's neverDefault is the inverse
    // of that bit.
    EXPECT_TRUE(MakeProfile("Tamsor", Entry(1, "vpn.example", 0), "alice")->neverDefault);
    EXPECT_FALSE(MakeProfile("Tamsor", Entry(1, "vpn.example", 0x10), "alice")->neverDefault);
}

TEST(ProfileEntryTest, DialNumberAndDomainOverrideTheEntry) {
    // A non-empty number replaces the entry's server as the gateway, and a non-empty domain adds a
    // domain key.
    const DialParams dial{"Tamsor", "other.example", "account", "pw", "WORK"};
    const std::optional<Profile> profile =
        MakeProfile("Tamsor", Entry(1, "vpn.example"), "alice", &dial);
    ASSERT_TRUE(profile.has_value());
    EXPECT_EQ(profile->data.at("gateway"), "other.example");
    EXPECT_EQ(profile->data.at("domain"), "WORK");
}

// Entries no plug-in can take: no protocol (an unknown protocol text dials an
// empty address with strategy 0), a port where the protocol takes a bare host,
// and server text that is not a host name.
TEST(ProfileEntryTest, RefusesEntriesNoPluginCanTake) {
    // Each pair fails on one point. These are strategy 0, an empty server, a port on PPTP or L2TP,
    // an SSTP port of 0, above 65535 or with non-digits, a space or an embedded newline in the
    // host, and strategy 2.
    const std::pair<uint32_t, const char*> refused[] = {{0, ""},
                                                        {0, "vpn.example"},
                                                        {1, ""},
                                                        {1, "vpn.example:4433"},
                                                        {3, "vpn.example:1701"},
                                                        {5, "vpn.example:0"},
                                                        {5, "vpn.example:70000"},
                                                        {1, "vpn example"},
                                                        {5, "vpn.example:44x"},
                                                        {1, "vpn.example\nrequire-mppe=no"},
                                                        {2, "vpn.example"}};
    // The strategy and server are streamed on failure so the message names the pair that was let
    // through.
    for (const auto& [strategy, server] : refused) {
        EXPECT_FALSE(MakeProfile("Tamsor", Entry(strategy, server), "alice").has_value())
            << strategy << " " << server;
    }
}

// One fixed identity per user and entry: a later run finds its own profile, and
// another user's (or another entry's) is a different one.
TEST(ProfileEntryTest, IdentityIsFixedPerUserAndEntry) {
    // Equal calls give equal values, and changing either the user or the entry name gives a
    // different value.
    EXPECT_EQ(ProfileUuid("Tamsor", "alice"), ProfileUuid("Tamsor", "alice"));
    EXPECT_NE(ProfileUuid("Tamsor", "alice"), ProfileUuid("Tamsor", "bob"));
    EXPECT_NE(ProfileUuid("Tamsor", "alice"), ProfileUuid("Other", "alice"));
    // 36 characters is the length of a UUID in its usual hyphenated text form.
    EXPECT_EQ(ProfileUuid("Tamsor", "alice").size(), 36u);
}

TEST(ProfileEntryTest, PhonebookPathNamesItsEntry) {
    // The name is what follows the last slash or backslash, with .pbk removed, and non-ASCII names
    // come through intact. Text with neither a separator nor the extension comes back whole.
    EXPECT_EQ(EntryNameOfPhonebook("networkmanager:in-memory/Tamsor.pbk"), "Tamsor");
    EXPECT_EQ(EntryNameOfPhonebook("C:\\Users\\a\\Pbk\\虚拟专用网络.pbk"), "虚拟专用网络");
    EXPECT_EQ(EntryNameOfPhonebook("Tamsor"), "Tamsor");
}

}  // namespace
}  // namespace tamsor::platform::nm
