#pragma once
// One logging category per module whose failures are otherwise silent. All are
// off by default; QT_LOGGING_RULES turns them on, for example
// QT_LOGGING_RULES="tamsor.*=true". Messages name what failed, never a secret,
// a password-carrying URL or a settings value.
#include <QLoggingCategory>

namespace tamsor::platform {

Q_DECLARE_LOGGING_CATEGORY(lcHttp)      // tamsor.http: transfers that fail
Q_DECLARE_LOGGING_CATEGORY(lcKeychain)  // tamsor.keychain: the secret store's refusals
Q_DECLARE_LOGGING_CATEGORY(lcSettings)  // tamsor.settings: settings that cannot be written
Q_DECLARE_LOGGING_CATEGORY(lcNotify)    // tamsor.notify: notifications the desktop did not take

}  // namespace tamsor::platform
