#pragma once
// The single-instance guard as an abstract Unix socket (Linux): binding the name
// is the atomic create-or-open, and the kernel drops the name when the last
// descriptor closes, so it goes with the process however the process ends.
// The name is made of the user id and a digest of the guard's name, so each user
// has a guard of their own and any name (Chinese included) fits. A scope, when
// given, is part of the digest: copies started with different scopes (test runs
// beside the user's own copy) do not see each other's guards.
#include <map>
#include <mutex>
#include <string>

#include "platform/system/system_services.h"

namespace tamsor::platform {

class UnixSingleInstance : public SingleInstance {
public:
    explicit UnixSingleInstance(std::string scope = {}) : scope_(std::move(scope)) {}
    ~UnixSingleInstance() override;
    UnixSingleInstance(const UnixSingleInstance&) = delete;
    UnixSingleInstance& operator=(const UnixSingleInstance&) = delete;

    // False when another process (or this object before) holds `name`. When no
    // socket can be made at all the guard cannot work, and this copy runs
    // unguarded: true.
    bool TryAcquire(const std::string& name) override;

    // The socket address without its leading zero byte.
    static std::string AbstractName(const std::string& name, const std::string& scope = {});

private:
    std::string scope_;
    std::mutex mutex_;
    std::map<std::string, int> held_;  // guard name -> bound socket
};

}  // namespace tamsor::platform
