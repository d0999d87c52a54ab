#include "platform/notifications/dbus_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QVariantMap>
#include <optional>

#include "platform/system/log_categories.h"
#include "platform/toolkit/text.h"

namespace tamsor::platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// A service that takes longer than this has lost the notification anyway.
constexpr int kCallTimeoutMs = 5000;
// The server's own display time.
constexpr int kServerExpiry = -1;
constexpr unsigned char kUrgencyNormal = 1;

QDBusConnection BusAt(const std::string& address) {
    if (address.empty()) {
        return QDBusConnection::sessionBus();
    }
    return QDBusConnection::connectToBus(QString::fromStdString(address),
                                         QStringLiteral("tamsor-notifications"));
}

// The body may carry outside text (a location the address service named). Most
// desktops' servers read the body as markup (links, pictures, fonts): escaped,
// it is shown as the text it is. The summary is plain text by definition.
QString BodyAsText(const std::string& body) {
    return toolkit::ToQt(body).toHtmlEscaped();
}

}  // namespace

struct DbusNotifications::Impl {
    struct Text {
        std::string title;
        std::string body;
    };

    Impl(const std::string& desktopEntry, const std::string& busAddress)
        : entry(QString::fromStdString(desktopEntry)),
          bus(BusAt(busAddress)),
          ownBus(!busAddress.empty()) {}
    ~Impl() {
        if (ownBus) {
            QDBusConnection::disconnectFromBus(bus.name());
        }
    }

    void Send(const Text& text);
    void Answered(QDBusPendingCallWatcher* call);

    const QString entry;
    QDBusConnection bus;
    const bool ownBus;
    // Owns the watcher of the call in flight: no answer comes after this is gone.
    QObject calls;
    // The notification the next one replaces; 0 before the first answer.
    uint shownId = 0;
    bool inFlight = false;
    // The newest notification asked for while a call was in flight: sent once
    // its answer names the one to replace. Older ones would be replaced at once.
    std::optional<Text> waiting;
};

void DbusNotifications::Impl::Send(const Text& text) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), entry},
        {QStringLiteral("urgency"), QVariant::fromValue(kUrgencyNormal)},
    };
    call << toolkit::ToQt(text.title) << shownId << entry << toolkit::ToQt(text.title)
         << BodyAsText(text.body) << QStringList() << hints << kServerExpiry;
    inFlight = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), &calls);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &calls,
                     [this](QDBusPendingCallWatcher* answered) { Answered(answered); });
}

void DbusNotifications::Impl::Answered(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        qCInfo(lcNotify) << "the notification service refused:" << reply.error().name()
                         << reply.error().message();
    } else {
        shownId = reply.value();
    }
    call->deleteLater();
    inFlight = false;
    if (waiting) {
        const Text next = std::move(*waiting);
        waiting.reset();
        Send(next);
    }
}

DbusNotifications::DbusNotifications(const std::string& desktopEntry, const std::string& busAddress)
    : impl_(std::make_unique<Impl>(desktopEntry, busAddress)) {}

DbusNotifications::~DbusNotifications() = default;

void DbusNotifications::Show(const std::string& title, const std::string& body) {
    if (!impl_->bus.isConnected()) {
        qCInfo(lcNotify) << "no session bus: a notification was not shown";
        return;
    }
    if (impl_->inFlight) {
        impl_->waiting = Impl::Text{title, body};
        return;
    }
    impl_->Send({title, body});
}

}  // namespace tamsor::platform
