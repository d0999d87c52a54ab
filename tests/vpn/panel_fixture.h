#pragma once
// One stand-in service and one set of connection controls per test.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "tests/support/wait.h"
#include "tests/vpn/panel_harness.h"

namespace tamsor::vpn {

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(standin.Start(&error)) << error;
        harness = std::make_unique<testing::PanelHarness>(standin);
    }
    void TearDown() override {
        harness.reset();
        standin.Stop();
    }

    // A real left click on the button.
    static void Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void ClickConnect() { Click(harness->connectButton); }
    void ClickSwitchIp() { Click(harness->switchIpButton); }

    // Connects and waits until the report has shown an address.
    void ConnectAndWaitForAddress() {
        ClickConnect();
        ASSERT_EQ(harness->panel->LastDialResult(), DialResult::Connected);
        ASSERT_TRUE(testing::WaitUntil([&] { return harness->ShowsAddress(); }));
        ASSERT_TRUE(harness->workers.WaitAll(std::chrono::seconds(20)));
    }

    std::string Status() const { return harness->status->Text(); }
    std::string Tag() const { return harness->connectButton->Tag(); }
    platform::SimulatedRemoteAccess& remote() { return harness->remoteAccess; }

    standin::StandinService standin;
    std::unique_ptr<testing::PanelHarness> harness;
};

}  // namespace tamsor::vpn
