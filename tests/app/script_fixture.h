#pragma once
// The program with its control service offered on a private session bus, and a
// script's connection to that bus.
#include <gtest/gtest.h>

#include "app/script_control.h"
#include "tests/app/app_fixture.h"
#include "tests/app/bus_client.h"
#include "tests/support/private_bus.h"

namespace tamsor::app {

class ScriptFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        bus = std::make_unique<tamsor::testing::PrivateBus>(BusConfigFile());
        if (bus->Address().empty()) {
            GTEST_SKIP() << bus->Problem().toStdString();
        }
        remoteAccess().SetStepDelay(std::chrono::milliseconds(0));
        windows->Start();
        scripts = std::make_unique<ScriptControl>(*process, *windows);
        std::string error;
        ASSERT_TRUE(scripts->Offer(bus->Address(), &error)) << error;
        client = std::make_unique<tamsor::testing::BusClient>(bus->Address());
        ASSERT_TRUE(client->Connected());
    }
    void TearDown() override {
        client.reset();
        scripts.reset();
        AppFixture::TearDown();
        bus.reset();
    }

    // A bus configuration of the test's own; empty for the standard session bus.
    virtual QString BusConfigFile() { return {}; }

    MainWindow& main() { return windows->Main(); }
    std::string Ip() { return main().透明标签_当前IP->Text(); }
    static bool IsAddress(const std::string& text) { return text.rfind("203.0.113.", 0) == 0; }

    // The error name of a call, empty when it succeeded.
    QString ErrorOf(const QString& method) {
        const QDBusMessage reply = client->Call(method);
        return reply.type() == QDBusMessage::ErrorMessage ? reply.errorName() : QString();
    }
    void ConnectAndWaitForAddress() {
        ASSERT_EQ(ErrorOf(QStringLiteral("Connect")), QString());
        ASSERT_TRUE(WaitUntil([&] { return !client->shownIps.empty(); }));
        ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(20)));
    }

    std::unique_ptr<tamsor::testing::PrivateBus> bus;
    std::unique_ptr<ScriptControl> scripts;
    std::unique_ptr<tamsor::testing::BusClient> client;
};

}  // namespace tamsor::app
