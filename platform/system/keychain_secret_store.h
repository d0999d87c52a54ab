#pragma once
#include "platform/system/system_services.h"

namespace tamsor::platform {

// The desktop's secret store (the Secret Service on Linux), reached through
// QtKeychain. Never falls back to a plain-text file: where no store answers, the
// secret is simply not kept.
class KeychainSecretStore : public SecretStore {
public:
    bool Store(const std::string& key, const std::string& secret) override;
    std::optional<std::string> Load(const std::string& key) override;
    bool Remove(const std::string& key) override;
};

}  // namespace tamsor::platform
