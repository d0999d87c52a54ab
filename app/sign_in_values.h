#pragma once
#include <mutex>
#include <string>

namespace tamsor::app {

// The process-wide sign-in values. Sign-in tasks write them from their workers
// while the window thread reads them, so each access takes the lock; a logout
// keeps them.
class SignInValues {
public:
    struct Snapshot {
        std::string account;
        std::string password;
        std::string remember;
        std::string autoLogin;
        std::string lastReply;
        std::string replyCode;
        std::string expiryTime;
        std::string errorMessage;
    };

    Snapshot Get() const {
        std::lock_guard lock(mutex_);
        return values_;
    }
    template <class Change>
    void Update(Change&& change) {
        std::lock_guard lock(mutex_);
        change(values_);
    }

private:
    mutable std::mutex mutex_;
    Snapshot values_;
};

}  // namespace tamsor::app
