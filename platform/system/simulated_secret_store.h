#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/system/queued_secret_store.h"

namespace tamsor::platform {

// An in-memory secret store with the real one's timing: answers come from the
// event loop, and a test can hold them as a keyring prompt that the user has not
// answered yet would.
class SimulatedSecretStore : public QueuedSecretStore {
public:
    // A store that does not answer, like a session without a keyring: every
    // request fails.
    void SetAvailable(bool available);
    // From now on the next request waits, as behind a keyring's password prompt.
    void HoldAnswers();
    // Whether a request waits on the held prompt.
    bool Waiting() const { return waiting_.has_value(); }
    // The user answers the prompt: unlock carries the waiting request out,
    // cancel fails it. Later requests answer at once again.
    void AnswerPrompt(bool unlock);
    // What the store holds, read past the queue (for checks).
    std::optional<std::string> Peek(const std::string& key) const;
    void Put(const std::string& key, const std::string& secret) { secrets_[key] = secret; }

protected:
    void Start(const Request& request) override;

private:
    void Carry(const Request& request);

    bool available_ = true;
    bool hold_ = false;
    std::optional<Request> waiting_;
    std::map<std::string, std::string> secrets_;
};

}  // namespace tamsor::platform
