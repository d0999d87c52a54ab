#include "platform/system/queued_secret_store.h"

#include <QTimer>

namespace tamsor::platform {

QueuedSecretStore::QueuedSecretStore() : context_(std::make_unique<QObject>()) {}

QueuedSecretStore::~QueuedSecretStore() = default;

void QueuedSecretStore::Store(const std::string& key, const std::string& secret, Answer answer) {
    Enqueue({{Kind::Store, key, secret}, {std::move(answer)}, {}});
}

void QueuedSecretStore::Load(const std::string& key, LoadAnswer answer) {
    Enqueue({{Kind::Load, key, {}}, {}, std::move(answer)});
}

void QueuedSecretStore::Remove(const std::string& key, Answer answer) {
    Enqueue({{Kind::Remove, key, {}}, {std::move(answer)}, {}});
}

void QueuedSecretStore::Enqueue(Pending pending) {
    if (pending.request.kind != Kind::Load) {
        // Only the last write to a key matters: a password typed while the keyring
        // asks for its own password is one write, not one per key press. The
        // earlier writers are answered with the outcome of the last one.
        for (auto it = queued_.begin(); it != queued_.end();) {
            if (it->request.kind != Kind::Load && it->request.key == pending.request.key) {
                pending.answers.insert(pending.answers.begin(), it->answers.begin(),
                                       it->answers.end());
                it = queued_.erase(it);
            } else {
                ++it;
            }
        }
    }
    queued_.push_back(std::move(pending));
    if (!inFlight_) {
        // Never start inside the caller's call: the answer must not arrive before
        // the caller has returned, whatever the back end does.
        inFlight_ = true;
        QTimer::singleShot(0, context_.get(), [this] { StartNext(); });
    }
}

void QueuedSecretStore::StartNext() {
    if (queued_.empty()) {
        inFlight_ = false;
        return;
    }
    current_ = std::move(queued_.front());
    queued_.pop_front();
    Start(current_->request);
}

void QueuedSecretStore::Finish(bool ok, std::optional<std::string> secret) {
    if (!current_) {
        return;
    }
    Pending done = std::move(*current_);
    current_.reset();
    QTimer::singleShot(0, context_.get(), [this] { StartNext(); });
    if (done.loadAnswer) {
        done.loadAnswer(ok ? std::move(secret) : std::nullopt);
    }
    for (Answer& answer : done.answers) {
        if (answer) {
            answer(ok);
        }
    }
}

}  // namespace tamsor::platform
