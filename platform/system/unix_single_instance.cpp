#include "platform/system/unix_single_instance.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <cerrno>
#include <cstring>

namespace tamsor::platform {

UnixSingleInstance::~UnixSingleInstance() {
    for (const auto& [name, fd] : held_) {
        ::close(fd);
    }
}

std::string UnixSingleInstance::AbstractName(const std::string& name, const std::string& scope) {
    // Without a scope the digest is the name's alone, as every version has made it.
    const std::string scoped = scope.empty() ? name : scope + '\0' + name;
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(scoped.data(), static_cast<qsizetype>(scoped.size())),
                                 QCryptographicHash::Sha256)
            .toHex();
    return "tamsor-single-instance/" + std::to_string(::geteuid()) + "/" +
           std::string(digest.constData(), static_cast<size_t>(digest.size()));
}

bool UnixSingleInstance::TryAcquire(const std::string& name) {
    std::lock_guard lock(mutex_);
    if (held_.count(name) > 0) {
        return false;
    }
    // CLOEXEC: a program this one starts must not keep the name alive after
    // this process has gone.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return true;
    }
    const std::string abstractName = AbstractName(name, scope_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays zero: the abstract namespace, no file in the file system.
    std::memcpy(address.sun_path + 1, abstractName.data(), abstractName.size());
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstractName.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const bool heldElsewhere = errno == EADDRINUSE;
        ::close(fd);
        return !heldElsewhere;
    }
    held_.emplace(name, fd);
    return true;
}

}  // namespace tamsor::platform
