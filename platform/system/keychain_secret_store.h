#pragma once
#include "platform/system/queued_secret_store.h"

namespace tamsor::platform {

// The desktop's secret store (the Secret Service on Linux), reached through
// QtKeychain. Never falls back to a plain-text file: where no store answers, the
// secret is simply not kept.
//
// A keyring may ask the user for its password first, and the user may answer
// after any time or never, so nothing here waits: each job lives on the heap
// until its own answer comes and then deletes itself. The back end holds a raw
// pointer to the job while its call is out, so a job is never deleted early,
// not even when this store goes first; its late answer then reaches nobody.
class KeychainSecretStore : public QueuedSecretStore {
protected:
    void Start(const Request& request) override;
};

}  // namespace tamsor::platform
