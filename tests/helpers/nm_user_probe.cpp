// Writes the Tamsor entry through the NetworkManager dialer as an ordinary user,
// for the dialer test (which runs as root): prints the result code and its text.
//   nm_user_probe <bus address> <uid>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/remote_access/networkmanager_remote_access.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const auto uid = static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10));
    if (setgid(uid) != 0 || setuid(uid) != 0) {
        return 3;
    }
    QCoreApplication application(argc, argv);
    tamsor::platform::NetworkManagerRemoteAccess dialer(argv[1]);
    tamsor::platform::VpnEntry entry;
    entry.options = 0x3D0D0210;
    entry.serverAddress = "vpn1.example";
    entry.vpnStrategy = 1;
    const uint32_t code = dialer.WriteEntry("networkmanager:in-memory/Tamsor.pbk", "Tamsor", entry);
    std::printf("%u\n%s\n", code, dialer.ErrorText(code).c_str());
    return 0;
}
