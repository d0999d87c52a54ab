#pragma once
// Collects the messages of one logging category while it lives, with that
// category switched on for the time. One capture at a time.
#include <QLoggingCategory>
#include <QString>
#include <mutex>
#include <string>
#include <vector>

namespace tamsor::testing {

class LogCapture {
public:
    // `category` as in QT_LOGGING_RULES, e.g. "tamsor.settings".
    explicit LogCapture(const std::string& category) {
        {
            std::lock_guard lock(mutex_);
            lines_.clear();
            category_ = category;
        }
        QLoggingCategory::setFilterRules(QString::fromStdString(category + "=true"));
        previous_ = qInstallMessageHandler(&LogCapture::Handle);
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
        std::lock_guard lock(mutex_);
        if (context.category != nullptr && category_ == context.category) {
            lines_.push_back(text.toStdString());
        }
    }

    static inline std::mutex mutex_;
    static inline std::string category_;
    static inline std::vector<std::string> lines_;
    QtMessageHandler previous_ = nullptr;
};

}  // namespace tamsor::testing
