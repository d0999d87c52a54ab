#pragma once

namespace tamsor::platform {

// True when an interface other than loopback is up and has an IPv4 or IPv6 address.
bool HasNetworkInterfaceUp();

}  // namespace tamsor::platform
