#include "platform/system/log_categories.h"

namespace tamsor::platform {

// Only critical messages by default, and none are sent: the categories are
// silent until a rule enables them.
Q_LOGGING_CATEGORY(lcHttp, "tamsor.http", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcKeychain, "tamsor.keychain", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcSettings, "tamsor.settings", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcNotify, "tamsor.notify", QtCriticalMsg)

}  // namespace tamsor::platform
