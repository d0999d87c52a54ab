// Prints 1 when the online probe's interface test passes on this machine (or
// network namespace), else 0; the interface tests run it in namespaces they build.
#include <cstdio>

#include "platform/internet/network_interfaces.h"

int main() {
    std::printf("%d\n", tamsor::platform::HasNetworkInterfaceUp() ? 1 : 0);
    return 0;
}
