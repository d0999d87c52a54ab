#pragma once
// The request queue that every secret store back end shares: one request in
// flight at a time, answers delivered from the event loop, and writes to a key
// that wait behind a slow request (a keyring prompt) folded into the last one.
#include <QObject>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/system/system_services.h"

namespace tamsor::platform {

class QueuedSecretStore : public SecretStore {
public:
    enum class Kind { Store, Load, Remove };
    struct Request {
        Kind kind;
        std::string key;
        std::string secret;
    };

    QueuedSecretStore();
    ~QueuedSecretStore() override;

    void Store(const std::string& key, const std::string& secret, Answer answer) override;
    void Load(const std::string& key, LoadAnswer answer) override;
    void Remove(const std::string& key, Answer answer) override;
    // No request in flight or waiting.
    bool Idle() const { return !inFlight_; }

protected:
    // Starts `request`; the back end calls Finish once when it has the outcome,
    // from the event loop, or never when the store never answers.
    virtual void Start(const Request& request) = 0;
    // The outcome of the request in flight; `secret` only for a load that found one.
    void Finish(bool ok, std::optional<std::string> secret = std::nullopt);
    // Back-end callbacks connect through this object, so they end with the store
    // even when the request they wait for is still out.
    QObject* Context() { return context_.get(); }

private:
    struct Pending {
        Request request;
        std::vector<Answer> answers;
        LoadAnswer loadAnswer;
    };
    void Enqueue(Pending pending);
    void StartNext();

    std::unique_ptr<QObject> context_;
    std::deque<Pending> queued_;
    bool inFlight_ = false;
    std::optional<Pending> current_;
};

}  // namespace tamsor::platform
