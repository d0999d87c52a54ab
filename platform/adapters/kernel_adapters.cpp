#include "platform/adapters/kernel_adapters.h"

#include <linux/if.h>
#include <linux/if_arp.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <vector>

namespace tamsor::platform {

namespace {

// A reply that has not come after this long is taken as no reply, so a call on
// the window thread can never hang on the kernel.
constexpr int kReplyTimeoutSeconds = 2;

// The payload after a netlink header: NLMSG_DATA without its C-style casts.
const void* Payload(const nlmsghdr& header) {
    return reinterpret_cast<const char*>(&header) + NLMSG_HDRLEN;
}

// One rtnetlink socket for one request and its replies.
class RouteSocket {
public:
    RouteSocket() : fd_(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {
        if (fd_ < 0) {
            return;
        }
        timeval timeout{kReplyTimeoutSeconds, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~RouteSocket() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    RouteSocket(const RouteSocket&) = delete;
    RouteSocket& operator=(const RouteSocket&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    bool Send(std::vector<char>& message) {
        auto* header = reinterpret_cast<nlmsghdr*>(message.data());
        header->nlmsg_len = static_cast<__u32>(message.size());
        header->nlmsg_seq = kSequence;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        return sendto(fd_, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&kernel),
                      sizeof kernel) == static_cast<ssize_t>(message.size());
    }

    // Hands every reply message of our request to `visit` until it returns false,
    // the dump ends, an error or acknowledgement arrives, or nothing more comes.
    // Returns the kernel's error number of an NLMSG_ERROR reply (0 is an
    // acknowledgement), 0 at the end of a dump, or -1 when the replies stopped.
    template <typename Visit>
    int Receive(Visit visit) {
        std::vector<char> buffer(32768);
        while (true) {
            const ssize_t got = recv(fd_, buffer.data(), buffer.size(), 0);
            if (got <= 0) {
                return -1;
            }
            auto length = static_cast<unsigned int>(got);
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data());
                 NLMSG_OK(header, length); header = NLMSG_NEXT(header, length)) {
                if (header->nlmsg_seq != kSequence) {
                    continue;
                }
                if (header->nlmsg_type == NLMSG_DONE) {
                    return 0;
                }
                if (header->nlmsg_type == NLMSG_ERROR) {
                    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) {
                        return -1;
                    }
                    return -static_cast<const nlmsgerr*>(Payload(*header))->error;
                }
                if (!visit(*header)) {
                    return 0;
                }
            }
        }
    }

private:
    static constexpr __u32 kSequence = 1;
    int fd_;
};

// A link request: the header, the interface record, then the attributes.
std::vector<char> LinkRequest(__u16 type, __u16 flags, const ifinfomsg& link) {
    std::vector<char> message(NLMSG_LENGTH(sizeof(ifinfomsg)), 0);
    auto* header = reinterpret_cast<nlmsghdr*>(message.data());
    header->nlmsg_type = type;
    header->nlmsg_flags = flags;
    std::memcpy(message.data() + NLMSG_HDRLEN, &link, sizeof link);
    return message;
}

void AppendAttribute(std::vector<char>& message, __u16 type, const void* data, size_t size) {
    const size_t start = NLMSG_ALIGN(message.size());
    message.resize(start + RTA_SPACE(size), 0);
    auto* attribute = reinterpret_cast<rtattr*>(message.data() + start);
    attribute->rta_type = type;
    attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(size));
    std::memcpy(RTA_DATA(attribute), data, size);
}

// The interface name of a link reply; empty when it carries none.
std::string LinkName(const nlmsghdr& header) {
    const auto* link = static_cast<const ifinfomsg*>(Payload(header));
    int length = static_cast<int>(header.nlmsg_len) - static_cast<int>(NLMSG_LENGTH(sizeof *link));
    for (const auto* attribute = IFLA_RTA(link); RTA_OK(attribute, length);
         attribute = RTA_NEXT(attribute, length)) {
        if (attribute->rta_type == IFLA_IFNAME) {
            const char* text = static_cast<const char*>(RTA_DATA(attribute));
            return std::string(text, strnlen(text, RTA_PAYLOAD(attribute)));
        }
    }
    return {};
}

// An adapter the program may cut: never the loopback, nor the point-to-point
// link of a tunnel (PPP, or a TUN device, which has no hardware type).
bool IsCuttable(const ifinfomsg& link) {
    return (link.ifi_flags & IFF_LOOPBACK) == 0 && link.ifi_type != ARPHRD_PPP &&
           link.ifi_type != ARPHRD_NONE;
}

// Text that the kernel could take as an interface name: below IFNAMSIZ bytes,
// no zero byte inside. Anything else is refused before it is sent.
bool CanBeInterfaceName(const std::string& name) {
    return !name.empty() && name.size() < IFNAMSIZ && name.find('\0') == std::string::npos;
}

// One interface, asked for by name.
struct LinkRecord {
    AdapterLink link = AdapterLink::Unknown;
    int index = 0;
    ifinfomsg info{};
};

LinkRecord ReadLink(const std::string& name) {
    if (!CanBeInterfaceName(name)) {
        return {AdapterLink::Absent};
    }
    RouteSocket socket;
    if (!socket.IsOpen()) {
        return {};
    }
    ifinfomsg byName{};
    byName.ifi_family = AF_UNSPEC;
    std::vector<char> request = LinkRequest(RTM_GETLINK, NLM_F_REQUEST, byName);
    AppendAttribute(request, IFLA_IFNAME, name.c_str(), name.size() + 1);
    if (!socket.Send(request)) {
        return {};
    }
    LinkRecord record;
    const int result = socket.Receive([&record](const nlmsghdr& header) {
        if (header.nlmsg_type == RTM_NEWLINK &&
            header.nlmsg_len >= NLMSG_LENGTH(sizeof(ifinfomsg))) {
            record.info = *static_cast<const ifinfomsg*>(Payload(header));
            record.index = record.info.ifi_index;
            record.link =
                (record.info.ifi_flags & IFF_UP) != 0 ? AdapterLink::Up : AdapterLink::Down;
            return false;
        }
        return true;
    });
    if (result == ENODEV) {
        return {AdapterLink::Absent};
    }
    return result == 0 ? record : LinkRecord{};
}

// The route attributes that say where a route goes; what the kernel adds of
// its own (cache data, expiry) is left out of a route put back.
constexpr std::array<unsigned short, 7> kRouteAttributes{
    RTA_DST, RTA_GATEWAY, RTA_OIF, RTA_PRIORITY, RTA_PREFSRC, RTA_METRICS, RTA_TABLE};

// The routes through interface `index` that someone configured (not those the
// kernel makes from an address, nor those learnt from router advertisements),
// each as a request that adds it again. Both address families, every table.
std::vector<std::vector<char>> RoutesThrough(int index) {
    RouteSocket socket;
    if (!socket.IsOpen()) {
        return {};
    }
    std::vector<char> request(NLMSG_LENGTH(sizeof(rtmsg)), 0);
    auto* header = reinterpret_cast<nlmsghdr*>(request.data());
    header->nlmsg_type = RTM_GETROUTE;
    header->nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    if (!socket.Send(request)) {
        return {};
    }
    std::vector<std::vector<char>> routes;
    socket.Receive([&routes, index](const nlmsghdr& reply) {
        if (reply.nlmsg_type != RTM_NEWROUTE || reply.nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) {
            return true;
        }
        const auto* route = static_cast<const rtmsg*>(Payload(reply));
        if (route->rtm_type != RTN_UNICAST || route->rtm_protocol == RTPROT_KERNEL ||
            route->rtm_protocol == RTPROT_RA || route->rtm_table == RT_TABLE_LOCAL ||
            (route->rtm_flags & RTM_F_CLONED) != 0) {
            return true;
        }
        std::vector<char> add(NLMSG_LENGTH(sizeof(rtmsg)), 0);
        auto* addHeader = reinterpret_cast<nlmsghdr*>(add.data());
        addHeader->nlmsg_type = RTM_NEWROUTE;
        addHeader->nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | NLM_F_CREATE | NLM_F_EXCL;
        rtmsg copy = *route;
        copy.rtm_flags = 0;
        std::memcpy(add.data() + NLMSG_HDRLEN, &copy, sizeof copy);
        bool through = false;
        int length =
            static_cast<int>(reply.nlmsg_len) - static_cast<int>(NLMSG_LENGTH(sizeof *route));
        for (const auto* attribute = RTM_RTA(route); RTA_OK(attribute, length);
             attribute = RTA_NEXT(attribute, length)) {
            if (attribute->rta_type == RTA_OIF && RTA_PAYLOAD(attribute) >= sizeof(int)) {
                int oif = 0;
                std::memcpy(&oif, RTA_DATA(attribute), sizeof oif);
                through = oif == index;
            }
            for (const unsigned short kept : kRouteAttributes) {
                if (attribute->rta_type == kept) {
                    AppendAttribute(add, kept, RTA_DATA(attribute), RTA_PAYLOAD(attribute));
                }
            }
        }
        if (through) {
            routes.push_back(std::move(add));
        }
        return true;
    });
    return routes;
}

// Adds the routes again; false when any of them could not be added. A route
// that is there already counts as added.
bool AddRoutes(std::vector<std::vector<char>> routes) {
    bool all = true;
    for (std::vector<char>& route : routes) {
        RouteSocket socket;
        const int result = socket.IsOpen() && socket.Send(route)
                               ? socket.Receive([](const nlmsghdr&) { return true; })
                               : -1;
        all = all && (result == 0 || result == EEXIST);
    }
    return all;
}

bool SetUp(const std::string& name, bool up) {
    RouteSocket socket;
    if (!socket.IsOpen()) {
        return false;
    }
    // Index 0 with a name attribute: the kernel finds the link by its name.
    ifinfomsg change{};
    change.ifi_family = AF_UNSPEC;
    change.ifi_change = IFF_UP;
    change.ifi_flags = up ? IFF_UP : 0;
    std::vector<char> request = LinkRequest(RTM_SETLINK, NLM_F_REQUEST | NLM_F_ACK, change);
    AppendAttribute(request, IFLA_IFNAME, name.c_str(), name.size() + 1);
    if (!socket.Send(request)) {
        return false;
    }
    return socket.Receive([](const nlmsghdr&) { return true; }) == 0;
}

}  // namespace

std::vector<AdapterInfo> KernelAdapters::List() {
    RouteSocket socket;
    if (!socket.IsOpen()) {
        return {};
    }
    ifinfomsg everyLink{};
    everyLink.ifi_family = AF_UNSPEC;
    std::vector<char> request = LinkRequest(RTM_GETLINK, NLM_F_REQUEST | NLM_F_DUMP, everyLink);
    if (!socket.Send(request)) {
        return {};
    }
    std::vector<AdapterInfo> adapters;
    const int result = socket.Receive([&adapters](const nlmsghdr& header) {
        if (header.nlmsg_type != RTM_NEWLINK ||
            header.nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) {
            return true;
        }
        const auto* link = static_cast<const ifinfomsg*>(Payload(header));
        std::string name = LinkName(header);
        if (IsCuttable(*link) && !name.empty()) {
            adapters.push_back({name, name});
        }
        return true;
    });
    // A dump cut short is no list: the picker must not offer half of it.
    return result == 0 ? adapters : std::vector<AdapterInfo>{};
}

bool KernelAdapters::SetEnabled(const std::string& friendlyName, bool enabled) {
    const LinkRecord record = ReadLink(friendlyName);
    if (record.link == AdapterLink::Absent || record.link == AdapterLink::Unknown ||
        !IsCuttable(record.info)) {
        return false;
    }
    std::lock_guard lock(mutex_);
    if (!enabled) {
        // The kernel drops an interface's routes when it goes down, and brings back
        // only those of its addresses when it comes up: the rest are kept here.
        // A second cut keeps what the first one took.
        std::vector<std::vector<char>> routes = RoutesThrough(record.index);
        if (!SetUp(friendlyName, false)) {
            return false;
        }
        if (record.link == AdapterLink::Up) {
            removedRoutes_[friendlyName] = std::move(routes);
        }
        return true;
    }
    if (!SetUp(friendlyName, true)) {
        return false;
    }
    const auto kept = removedRoutes_.find(friendlyName);
    if (kept == removedRoutes_.end()) {
        return true;
    }
    const bool all = AddRoutes(std::move(kept->second));
    removedRoutes_.erase(kept);
    return all;
}

AdapterLink KernelAdapters::LinkOf(const std::string& friendlyName) {
    return ReadLink(friendlyName).link;
}

}  // namespace tamsor::platform
