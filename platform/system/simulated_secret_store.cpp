#include "platform/system/simulated_secret_store.h"

namespace tamsor::platform {

void SimulatedSecretStore::SetAvailable(bool available) {
    available_ = available;
}

void SimulatedSecretStore::HoldAnswers() {
    hold_ = true;
}

void SimulatedSecretStore::AnswerPrompt(bool unlock) {
    hold_ = false;
    if (!waiting_) {
        return;
    }
    const Request request = std::move(*waiting_);
    waiting_.reset();
    if (unlock) {
        Carry(request);
    } else {
        Finish(false);
    }
}

std::optional<std::string> SimulatedSecretStore::Peek(const std::string& key) const {
    const auto found = secrets_.find(key);
    if (found == secrets_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void SimulatedSecretStore::Start(const Request& request) {
    if (hold_) {
        waiting_ = request;
        return;
    }
    Carry(request);
}

void SimulatedSecretStore::Carry(const Request& request) {
    if (!available_) {
        Finish(false);
        return;
    }
    switch (request.kind) {
        case Kind::Store:
            secrets_[request.key] = request.secret;
            Finish(true);
            return;
        case Kind::Load: {
            auto found = Peek(request.key);
            Finish(found.has_value(), std::move(found));
            return;
        }
        case Kind::Remove:
            Finish(secrets_.erase(request.key) > 0);
            return;
    }
}

}  // namespace tamsor::platform
