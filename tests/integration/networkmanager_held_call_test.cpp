// A call that NetworkManager holds while polkit asks the user for a password:
// the window's events go on meanwhile, our own bound does not end the wait while
// the daemon answers reads, and a daemon that stops answering ends it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QTimer>

#include "platform/remote_access/networkmanager/nm_errors.h"
#include "platform/remote_access/networkmanager_remote_access.h"
#include "tests/support/private_bus.h"

namespace tamsor::platform {
namespace {

// Longer than the bound a call that changes something once had (15 s).
constexpr int kHoldSeconds = 17;

class HeldCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus_.Address().empty()) {
            GTEST_SKIP() << bus_.Problem().toStdString();
        }
        daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon_.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(TAMSOR_SOURCE_DIR
                                      "/tests/support/networkmanager/held_network_manager.py"),
                       QString::fromStdString(bus_.Address()), QString::number(kHoldSeconds)});
        ASSERT_TRUE(daemon_.waitForReadyRead(20000)) << "the stand-in daemon did not start";
        ASSERT_EQ(daemon_.readLine().trimmed(), QByteArray("ready"));
        dialer_ = std::make_unique<NetworkManagerRemoteAccess>(bus_.Address());
        VpnEntry entry;
        entry.serverAddress = "vpn1.example";
        entry.vpnStrategy = 1;  // PPTP
        ASSERT_EQ(dialer_->WriteEntry(dialer_->PhonebookFolder() + "Tamsor.pbk", "Tamsor", entry),
                  0u);
        // Counts the window thread's timer events while the dialer waits.
        connect_ = QObject::connect(&ticker_, &QTimer::timeout, [this] { ++ticks_; });
        ticker_.start(16);
    }
    void TearDown() override {
        ticker_.stop();
        dialer_.reset();
        if (daemon_.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(daemon_.processId()), SIGCONT);
            daemon_.kill();
            daemon_.waitForFinished();
        }
    }

    uint32_t Dial() {
        ConnectionHandle handle = 0;
        return dialer_->Dial(
            dialer_->PhonebookFolder() + "Tamsor.pbk", {"Tamsor", {}, "user", "secret", {}},
            [](uint32_t, uint32_t, uint32_t) {}, handle);
    }

    testing::PrivateBus bus_;
    QProcess daemon_;
    std::unique_ptr<NetworkManagerRemoteAccess> dialer_;
    QTimer ticker_;
    QMetaObject::Connection connect_;
    int ticks_ = 0;
};

TEST_F(HeldCallTest, AnActivationHeldLongerThanTheOldBoundIsAwaitedWhileEventsRun) {
    EXPECT_EQ(Dial(), 0u);
    // Blocked, the thread would have seen no timer event at all during the wait.
    EXPECT_GT(ticks_, 10);
}

TEST_F(HeldCallTest, ADaemonThatStopsAnsweringEndsTheWait) {
    // Stopped where it stands as the activation is sent: the activation and the
    // checks of its life go unanswered.
    QTimer::singleShot(200, [this] { ::kill(static_cast<pid_t>(daemon_.processId()), SIGSTOP); });
    EXPECT_EQ(Dial(), nm::kNoAnswer);
    EXPECT_GT(ticks_, 10);
}

}  // namespace
}  // namespace tamsor::platform
