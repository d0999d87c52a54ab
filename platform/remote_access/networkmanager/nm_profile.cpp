/*
 * Builds the Profile that stands for a phonebook entry, and derives the names that tie profiles to
 * entries. MakeProfile checks the gateway with the host tests the protocol needs, then picks the
 * plug-in's service type and data keys. It then adds the keys every protocol shares and, with dial
 * parameters, the account and the password. ProfileUuid gives the identity a profile is looked up
 * by, and EntryNameOfPhonebook recovers the entry name from a path.
 */
#include "platform/remote_access/networkmanager/nm_profile.h"

#include <QUuid>
#include <algorithm>

namespace tamsor::platform::nm {

namespace {

// Only the characters and the length are tested. A dotted IPv4 address passes, while an IPv6
// literal fails on its colons.
bool IsHostName(const std::string& host) {
    return !host.empty() && host.size() <= 253 && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-';
    });
}

// "host:port" with a port of 1-65535.
bool IsHostAndPort(const std::string& address) {
    // The last colon splits host from port: "vpn.example:443" gives host "vpn.example" and port
    // 443. A host part that still holds a colon fails IsHostName.
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos) {
        return IsHostName(address);
    }
    const std::string port = address.substr(colon + 1);
    // At most five digits keeps std::stoi well inside int range. Values such as "0" or "70000"
    // then fail the 1-65535 test.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const int number = std::stoi(port);
    return number >= 1 && number <= 65535 && IsHostName(address.substr(0, colon));
}

}  // namespace

std::optional<Profile> MakeProfile(const std::string& entryName, const VpnEntry& entry,
                                   const std::string& userName, const DialParams* dial) {
    Profile profile;
    profile.id = entryName;
    profile.uuid = ProfileUuid(entryName, userName);
    profile.permission = "user:" + userName + ":";
    // The tunnel becomes the default route only when bit 0x10 is set. With options 0x10,
    // neverDefault is false; with 0, it is true.
    profile.neverDefault = (entry.options & kOptionRemoteDefaultGateway) == 0;
    profile.holdIpv6 = entry.blockIpv6Leak;
    // A non-empty dial number (what Dial passes after beforeDial) replaces the entry's stored
    // server address.
    const std::string gateway =
        dial != nullptr && !dial->phoneNumber.empty() ? dial->phoneNumber : entry.serverAddress;
    auto& data = profile.data;
    switch (entry.vpnStrategy) {
        case kStrategyPptp:
            if (!IsHostName(gateway)) {
                return std::nullopt;
            }
            profile.serviceType = "org.freedesktop.NetworkManager.pptp";
            // pppd knows no optional encryption: MPPE-128 is required, which
            // needs MS-CHAP(v2); EAP is refused, the other methods stay allowed.
            data = {{"require-mppe", "yes"}, {"require-mppe-128", "yes"}, {"refuse-eap", "yes"}};
            break;
        case kStrategyL2tp:
            if (!IsHostName(gateway)) {
                return std::nullopt;
            }
            profile.serviceType = "org.freedesktop.NetworkManager.l2tp";
            data = {{"ipsec-enabled", "no"}, {"refuse-eap", "yes"}};
            break;
        case kStrategySstp:
            // SSTP is the only protocol whose gateway may carry a port.
            if (!IsHostAndPort(gateway)) {
                return std::nullopt;
            }
            profile.serviceType = "org.freedesktop.NetworkManager.sstp";
            // The server's certificate is checked against the system's CAs:
            // "ignore-cert-warn" is never set.
            data = {{"connection-type", "password"}, {"refuse-eap", "yes"}};
            break;
        // Any other strategy value, for example 2, yields nullopt, which the callers report as
        // kEntryInvalid.
        default:
            return std::nullopt;
    }
    // Written after the switch so that every protocol gets the gateway and the password flag.
    data["gateway"] = gateway;
    // A string, not a literal, assigned: GCC 12 at -O2 warns (-Wrestrict) about
    // assigning a literal into a map's new string, a known false report.
    data["password-flags"] = std::string("0");
    // Without dial parameters (as in WriteEntry), no account or secret is written. An empty user
    // or domain leaves its key out, but the password is stored even when it is empty.
    if (dial != nullptr) {
        if (!dial->userName.empty()) {
            data["user"] = dial->userName;
        }
        if (!dial->domain.empty()) {
            data["domain"] = dial->domain;
        }
        profile.secrets["password"] = dial->password;
    }
    return profile;
}

std::string ProfileUuid(const std::string& entryName, const std::string& userName) {
    // The namespace is fixed and a version-5 UUID is a hash of its name. The same user and entry
    // therefore always give the same identity, and two users with one entry name get different
    // ones.
    const QUuid kNamespace(QStringLiteral("{6f1f6c9e-3b0e-4d55-9a43-0c6a8f3b2d71}"));
    const QByteArray name =
        QByteArray::fromStdString("tamsor-entry\n" + userName + "\n" + entryName);
    return QUuid::createUuidV5(kNamespace, name).toString(QUuid::WithoutBraces).toStdString();
}

std::string EntryNameOfPhonebook(const std::string& phonebookPath) {
    // Both slash kinds count as separators, so "C:\book\Work.pbk" and "/home/u/Work.pbk" both give
    // "Work.pbk" here.
    const size_t slash = phonebookPath.find_last_of("/\\");
    std::string name = slash == std::string::npos ? phonebookPath : phonebookPath.substr(slash + 1);
    constexpr std::string_view kSuffix = ".pbk";
    // The suffix is cut only when something precedes it. A bare ".pbk" stays ".pbk", and
    // "Work.pbk" becomes "Work".
    if (name.size() > kSuffix.size() && name.ends_with(kSuffix)) {
        name.resize(name.size() - kSuffix.size());
    }
    return name;
}

}  // namespace tamsor::platform::nm
