// The real KeychainSecretStore against a Secret Service on a private session bus
// whose keyring is locked and whose prompt answers only when the test says so,
// late or never, as a user at the keyring's password prompt does.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "platform/system/keychain_secret_store.h"
#include "platform/system/log_categories.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait.h"

namespace tamsor::platform {
namespace {

using tamsor::testing::WaitUntil;

const QString kKey = QStringLiteral("test/password");

class KeychainSecretStoreTest : public ::testing::Test {
protected:
    // One bus and one service for the whole test program, started by the fake
    // service itself and gone after the program: the keychain library keeps its
    // connection to the first session bus it meets, and that connection ends
    // the program when the bus goes first.
    static void SetUpTestSuite() {
        if (service_ != nullptr ||
            QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
            return;
        }
        service_ = new QProcess;
        service_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        service_->start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TAMSOR_SOURCE_DIR "/tests/platform/fake_secret_service.py")});
        if (!service_->waitForReadyRead(10000)) {
            return;
        }
        const QByteArray line = service_->readLine().trimmed();
        if (!line.startsWith("ready ")) {
            return;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", line.mid(6));
        ready_ = true;
    }

    void SetUp() override {
        if (!ready_) {
            GTEST_SKIP() << "no private session bus with the fake Secret Service";
        }
        Control(QStringLiteral("Reset"), {false});
    }

    static QDBusMessage Call(const QString& iface, const QString& method, QVariantList args = {}) {
        QDBusInterface target(QStringLiteral("org.freedesktop.secrets"),
                              QStringLiteral("/org/freedesktop/secrets"), iface,
                              QDBusConnection::sessionBus());
        return target.callWithArgumentList(QDBus::Block, method, args);
    }
    static QDBusMessage Control(const QString& method, QVariantList args = {}) {
        return Call(QStringLiteral("org.tamsor.Test.Control"), method, args);
    }
    // The user locks the keyring (the screen locker, a time-out).
    static void LockKeyring() {
        const QVariant collection = QVariant::fromValue(
            QList<QDBusObjectPath>{QDBusObjectPath("/org/freedesktop/secrets/collection/login")});
        Call(QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"),
             {collection});
    }
    static int PromptsShown() {
        return QDBusReply<int>(Control(QStringLiteral("PromptsShown"))).value();
    }
    // The user's answer at the prompt: Unlock, or Cancel.
    static void AnswerPrompts(bool cancel) { Control(QStringLiteral("AnswerPrompts"), {cancel}); }
    static QStringList Kept() {
        return QDBusReply<QStringList>(Control(QStringLiteral("Secrets"))).value();
    }
    static QStringList Log() {
        return QDBusReply<QStringList>(Control(QStringLiteral("Log"))).value();
    }

    // Runs one request to its answer on an unlocked keyring.
    bool StoreNow(SecretStore& target, const std::string& secret) {
        std::optional<bool> ok;
        target.Store(kKey.toStdString(), secret, [&](bool done) { ok = done; });
        EXPECT_TRUE(WaitUntil([&] { return ok.has_value(); }));
        return ok.value_or(false);
    }
    std::optional<std::string> LoadNow(SecretStore& target) {
        bool answered = false;
        std::optional<std::string> secret;
        target.Load(kKey.toStdString(), [&](std::optional<std::string> s) {
            answered = true;
            secret = std::move(s);
        });
        EXPECT_TRUE(WaitUntil([&] { return answered; }));
        return secret;
    }

    KeychainSecretStore store;

    // Never deleted: deleting would stop the service while the program still runs.
    static inline QProcess* service_ = nullptr;
    static inline bool ready_ = false;
};

TEST_F(KeychainSecretStoreTest, KeepsReadsAndForgetsASecret) {
    EXPECT_TRUE(StoreNow(store, "first 密码"));
    EXPECT_EQ(LoadNow(store), "first 密码");
    EXPECT_TRUE(StoreNow(store, "second"));
    EXPECT_EQ(LoadNow(store), "second");
    EXPECT_EQ(Kept(), QStringList{QStringLiteral("second")});
    std::optional<bool> removed;
    store.Remove(kKey.toStdString(), [&](bool ok) { removed = ok; });
    ASSERT_TRUE(WaitUntil([&] { return removed.has_value(); }));
    EXPECT_TRUE(*removed);
    EXPECT_EQ(LoadNow(store), std::nullopt);
}

TEST_F(KeychainSecretStoreTest, ALockedKeyringAnswersWhenTheUserDoesHoweverLate) {
    ASSERT_TRUE(StoreNow(store, "kept"));
    LockKeyring();
    bool answered = false;
    std::optional<std::string> secret;
    store.Load(kKey.toStdString(), [&](std::optional<std::string> s) {
        answered = true;
        secret = std::move(s);
    });
    ASSERT_TRUE(WaitUntil([] { return PromptsShown() == 1; }));
    // The prompt is up and nobody gives up on it: no answer until the user's.
    for (int i = 0; i < 20; ++i) {
        Log();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(answered);
    AnswerPrompts(false);
    ASSERT_TRUE(WaitUntil([&] { return answered; }));
    EXPECT_EQ(secret, "kept");
}

TEST_F(KeychainSecretStoreTest, CancelAtThePromptFailsTheRequest) {
    ASSERT_TRUE(StoreNow(store, "kept"));
    LockKeyring();
    bool loaded = false;
    std::optional<std::string> secret = "unset";
    store.Load(kKey.toStdString(), [&](std::optional<std::string> s) {
        loaded = true;
        secret = std::move(s);
    });
    ASSERT_TRUE(WaitUntil([] { return PromptsShown() == 1; }));
    AnswerPrompts(true);
    ASSERT_TRUE(WaitUntil([&] { return loaded; }));
    EXPECT_EQ(secret, std::nullopt);
    // Writing into the still locked keyring asks again; cancelled, nothing is
    // kept (the keychain library does not tell this apart from success).
    bool stored = false;
    store.Store(kKey.toStdString(), "new", [&](bool) { stored = true; });
    ASSERT_TRUE(WaitUntil([] { return PromptsShown() == 1; }));
    AnswerPrompts(true);
    ASSERT_TRUE(WaitUntil([&] { return stored; }));
    EXPECT_EQ(Kept(), QStringList{QStringLiteral("kept")});
}

TEST_F(KeychainSecretStoreTest, WritesWaitingBehindThePromptBecomeOne) {
    ASSERT_TRUE(StoreNow(store, "old"));
    LockKeyring();
    bool loaded = false;
    store.Load(kKey.toStdString(), [&](std::optional<std::string>) { loaded = true; });
    ASSERT_TRUE(WaitUntil([] { return PromptsShown() == 1; }));
    int answers = 0;
    for (const char* typed : {"p", "pa", "pas"}) {
        store.Store(kKey.toStdString(), typed, [&](bool ok) { answers += ok ? 1 : 0; });
    }
    AnswerPrompts(false);
    ASSERT_TRUE(WaitUntil([&] { return loaded && answers == 3; }));
    EXPECT_EQ(Kept(), QStringList{QStringLiteral("pas")});
    EXPECT_EQ(Log().count(QStringLiteral("CreateItem")), 2);  // "old", then "pas" only
}

TEST_F(KeychainSecretStoreTest, AnAnswerAfterTheStoreIsGoneReachesNobody) {
    ASSERT_TRUE(StoreNow(store, "kept"));
    LockKeyring();
    auto shortLived = std::make_unique<KeychainSecretStore>();
    bool called = false;
    shortLived->Load(kKey.toStdString(), [&](std::optional<std::string>) { called = true; });
    ASSERT_TRUE(WaitUntil([] { return PromptsShown() == 1; }));
    shortLived.reset();
    AnswerPrompts(false);
    // The keychain runs its jobs one after another: once a later request has its
    // answer, the abandoned one has had its own.
    EXPECT_EQ(LoadNow(store), "kept");
    EXPECT_FALSE(called);
}

TEST_F(KeychainSecretStoreTest, FailuresAreLoggedWithoutTheSecretWhenTheLogIsOn) {
    EXPECT_FALSE(lcKeychain().isWarningEnabled());
    EXPECT_FALSE(lcKeychain().isInfoEnabled());

    tamsor::testing::LogCapture log("tamsor.keychain");
    ASSERT_TRUE(StoreNow(store, "kept 密码"));
    EXPECT_EQ(LoadNow(store), "kept 密码");
    EXPECT_TRUE(log.Lines().empty()) << "a request that succeeds says nothing";

    LockKeyring();
    bool loaded = false;
    store.Load(kKey.toStdString(), [&](std::optional<std::string>) { loaded = true; });
    ASSERT_TRUE(WaitUntil([] { return PromptsShown() == 1; }));
    AnswerPrompts(true);
    ASSERT_TRUE(WaitUntil([&] { return loaded; }));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("read failed: ", 0), 0u) << log.Lines()[0];

    Control(QStringLiteral("Reset"), {false});
    EXPECT_EQ(LoadNow(store), std::nullopt);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[1].rfind("read failed: ", 0), 0u) << log.Lines()[1];

    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find("kept 密码"), std::string::npos) << line;
        EXPECT_EQ(line.find(kKey.toStdString()), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace tamsor::platform
