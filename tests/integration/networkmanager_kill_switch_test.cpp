// The kill-switch end to end on the real back ends: a tunnel dialled through
// NetworkManager drops while the kill-switch is armed, and the watcher's tick
// disconnects the chosen adapter, which NetworkManager then leaves down.
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/integration/kill_switch_window.h"
#include "tests/integration/networkmanager_fixture.h"

namespace tamsor::nmtest {
namespace {

class NetworkManagerKillSwitchTest : public NetworkManagerDialerTest {
protected:
    struct CtlRun {
        int exitCode = -1;
        std::string out;
    };
    // tamsorctl killswitch as a script runs it, on the sandbox's system bus.
    CtlRun Ctl(const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                           QString::fromStdString(sandbox_->BusAddress()));
        QProcess ctl;
        ctl.setProcessEnvironment(environment);
        ctl.start(QStringLiteral(TAMSORCTL_PATH),
                  QStringList{QStringLiteral("killswitch")} << arguments);
        EXPECT_TRUE(WaitUntil([&] { return ctl.state() == QProcess::NotRunning; },
                              std::chrono::seconds(60)));
        return {ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1,
                ctl.readAllStandardOutput().toStdString()};
    }

    uint Veth0State() {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.NetworkManager"),
            QStringLiteral("/org/freedesktop/NetworkManager"),
            QStringLiteral("org.freedesktop.NetworkManager"), QStringLiteral("GetDeviceByIpIface"));
        call << QStringLiteral("veth0");
        const QDBusReply<QDBusObjectPath> device = sandbox_->Bus().call(call);
        return ManagerProperty(device.value().path(), kDeviceInterface, QStringLiteral("State"))
            .toUInt();
    }
};

TEST_F(NetworkManagerKillSwitchTest, ADropWhileArmedLeavesTheChosenAdapterDisconnected) {
    KillSwitchWindow w(*dialer_, sandbox_->BusAddress());
    w.values.adapter = "veth0";
    w.killSwitch.Arm();

    Progress progress;
    const ConnectionHandle handle = DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress);
    ASSERT_NE(handle, 0u);
    w.ShowConnected();

    // While the tunnel is up a tick does nothing.
    w.Tick();
    EXPECT_EQ(w.values.disabled, "");
    EXPECT_EQ(Veth0State(), 100u);
    EXPECT_EQ(w.block.State(), platform::BlockState::Lifted) << "the adapter mode holds no block";

    // Another client takes the tunnel down: an abnormal drop.
    const std::vector<QString> tunnels = ActiveVpnPaths();
    ASSERT_EQ(tunnels.size(), 1u);
    Deactivate(tunnels.front());
    // The dialer has heard of it (its list follows the daemon's signals).
    ASSERT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));

    w.Tick();
    EXPECT_EQ(w.values.disabled, "yes");
    EXPECT_EQ(w.status.Text(), supervision::FiredStatusText("veth0"));
    EXPECT_EQ(Veth0State(), kDisconnected);
    // A re-activation that must not happen: a bounded wait expected to run out.
    EXPECT_FALSE(WaitUntil([&] { return Veth0State() != kDisconnected; }, std::chrono::seconds(3)));

    // The restore label brings the adapter back.
    w.killSwitch.RestoreClicked();
    EXPECT_EQ(w.status.Text(), supervision::RestoreStatusText("veth0", {true, ""}));
    EXPECT_TRUE(WaitUntil([&] { return Veth0State() == 100u; }));
}

TEST_F(NetworkManagerKillSwitchTest, InTheBlockingModeADropFindsTheBlockInPlaceAndRestoreLiftsIt) {
    KillSwitchWindow w(*dialer_, sandbox_->BusAddress());
    w.values.blockAll = "yes";
    w.killSwitch.Arm();
    EXPECT_EQ(w.block.State(), platform::BlockState::Lifted) << "held without a tunnel";

    Progress progress;
    ASSERT_NE(DialToEnd(EntryFor(1, "198.51.100.9"), "secret", progress), 0u);
    w.ShowConnected();
    w.Tick();
    EXPECT_EQ(w.block.State(), platform::BlockState::Held);

    const std::vector<QString> tunnels = ActiveVpnPaths();
    ASSERT_EQ(tunnels.size(), 1u);
    Deactivate(tunnels.front());
    ASSERT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));
    w.Tick();
    EXPECT_EQ(w.values.disabled, "yes");
    EXPECT_EQ(w.status.Text(), supervision::kBlockFiredStatus);
    EXPECT_EQ(w.block.State(), platform::BlockState::Held);
    EXPECT_EQ(Veth0State(), 100u) << "the blocking mode leaves the adapter up";

    w.killSwitch.RestoreClicked();
    EXPECT_EQ(w.status.Text(), supervision::kBlockLifted);
    EXPECT_EQ(w.block.State(), platform::BlockState::Lifted);
}

// Where NetworkManager is gone the block is not claimed: unavailable, its state
// unknown, and holding or lifting says why.
TEST_F(NetworkManagerKillSwitchTest, WithoutNetworkManagerTheBlockIsUnavailableAndSaysWhy) {
    platform::NetworkManagerNetworkBlock block(sandbox_->BusAddress());
    EXPECT_TRUE(block.Available());
    ASSERT_TRUE(sandbox_->StopNetworkManager());
    EXPECT_FALSE(block.Available());
    EXPECT_EQ(block.State(), platform::BlockState::Unknown);
    for (const platform::BlockResult& result : {block.Hold(), block.Lift()}) {
        EXPECT_FALSE(result.done);
        EXPECT_EQ(result.why, platform::kBlockNoService);
    }
}

// A block left by a program that is gone is read and lifted from a script.
TEST_F(NetworkManagerKillSwitchTest, TamsorctlReadsAndLiftsABlockLeftBehind) {
    {
        platform::NetworkManagerNetworkBlock block(sandbox_->BusAddress());
        Progress progress;
        ASSERT_NE(DialToEnd(EntryFor(1, "198.51.100.9"), "secret", progress), 0u);
        ASSERT_TRUE(block.Hold().done);
    }
    struct Step {
        const char* argument;
        int exitCode;
        const char* out;
    };
    for (const Step& step : {Step{"status", 0, "blocked\n"}, Step{"off", 0, "not blocked\n"},
                             Step{"status", 0, "not blocked\n"}, Step{"on", 2, ""}}) {
        const CtlRun run = Ctl({QString::fromUtf8(step.argument)});
        EXPECT_EQ(run.exitCode, step.exitCode) << step.argument;
        EXPECT_EQ(run.out, step.out) << step.argument;
    }
    EXPECT_EQ(platform::NetworkManagerNetworkBlock(sandbox_->BusAddress()).State(),
              platform::BlockState::Lifted);
    ASSERT_TRUE(sandbox_->StopNetworkManager());
    EXPECT_EQ(Ctl({QStringLiteral("status")}).exitCode, 1) << "unavailable, never pretended";
}

// A daemon stopped where it stands (SIGSTOP) while the tunnel is up and the
// kill-switch armed says nothing of the tunnel: the watcher's ticks keep coming
// and cut nothing, the window's events keep flowing, and once the daemon runs
// again the tunnel and the adapter are as they were.
TEST_F(NetworkManagerKillSwitchTest, AHangingDaemonIsNoDropAndTheWindowKeepsRunning) {
    KillSwitchWindow w(*dialer_, sandbox_->BusAddress());
    w.values.adapter = "veth0";
    w.killSwitch.Arm();

    Progress progress;
    ASSERT_NE(DialToEnd(EntryFor(1, "vpn1.example"), "secret", progress), 0u);
    w.ShowConnected();

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(16);
    int watcherTicks = 0;
    QObject::connect(&w.watcher, &toolkit::Timer::tick, [&] { ++watcherTicks; });

    ASSERT_TRUE(sandbox_->PauseNetworkManager());
    // Two of the watcher's own ticks, and one asked for directly, while the
    // daemon hangs.
    const bool ticked = WaitUntil([&] { return watcherTicks >= 2; }, std::chrono::seconds(30));
    w.Tick();
    const bool dropSeen = w.connection.IsAbnormalDrop();
    const int ticksWhilePaused = ticks;
    ASSERT_TRUE(sandbox_->ResumeNetworkManager());
    ASSERT_TRUE(ticked);
    EXPECT_FALSE(dropSeen);
    EXPECT_EQ(w.values.disabled, "");
    EXPECT_EQ(w.status.Text(), "连接成功");
    EXPECT_GT(ticksWhilePaused, 100);

    EXPECT_EQ(Veth0State(), 100u);
    EXPECT_EQ(ListedNames(), std::vector<std::string>{"Tamsor"});
    EXPECT_FALSE(w.connection.IsAbnormalDrop());
}

// `tamsorctl killswitch off` while the program shows the block it fired: the
// window hears NetworkManager remove the block and says it is lifted at once,
// not at a later tick; the switch watches for the next tunnel again.
TEST_F(NetworkManagerKillSwitchTest, ABlockLiftedByTamsorctlIsNoLongerShownByTheRunningProgram) {
    KillSwitchWindow w(*dialer_, sandbox_->BusAddress());
    w.values.blockAll = "yes";
    w.killSwitch.Arm();
    Progress progress;
    ASSERT_NE(DialToEnd(EntryFor(1, "198.51.100.9"), "secret", progress), 0u);
    w.ShowConnected();
    w.Tick();
    const std::vector<QString> tunnels = ActiveVpnPaths();
    ASSERT_EQ(tunnels.size(), 1u);
    Deactivate(tunnels.front());
    ASSERT_TRUE(WaitUntil([&] { return ListedNames().empty(); }));
    w.Tick();
    ASSERT_EQ(w.status.Text(), supervision::kBlockFiredStatus);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                       QString::fromStdString(sandbox_->BusAddress()));
    QProcess ctl;
    ctl.setProcessEnvironment(environment);
    ctl.start(QStringLiteral(TAMSORCTL_PATH),
              {QStringLiteral("killswitch"), QStringLiteral("off")});
    // The window's events flow meanwhile, and its watcher never ticks here.
    EXPECT_TRUE(WaitUntil([&] { return w.status.Text() == supervision::kBlockLifted; },
                          std::chrono::seconds(60)))
        << w.status.Text();
    EXPECT_EQ(supervision::StateOf(w.values), supervision::KillSwitchState::Armed);
    EXPECT_TRUE(WaitUntil([&] { return ctl.state() == QProcess::NotRunning; }));
    EXPECT_EQ(ctl.exitCode(), 0);
}

// A resolver that answers only when the test lets it, as a name server that
// does not answer; it counts its calls and tells whether one came on the
// thread that made it.
class HeldResolver {
public:
    platform::ServerAddresses::Resolver Resolver() {
        return [state = state_, window = std::this_thread::get_id()](const std::string&) {
            std::unique_lock lock(state->mutex);
            ++state->calls;
            state->onWindowThread = state->onWindowThread || std::this_thread::get_id() == window;
            // Bounded, so that a fault cannot hang the run.
            state->released.wait_for(lock, std::chrono::seconds(120), [&] { return state->free; });
            return std::string("198.51.100.9");
        };
    }
    void Release() {
        std::lock_guard lock(state_->mutex);
        state_->free = true;
        state_->released.notify_all();
    }
    int Calls() const {
        std::lock_guard lock(state_->mutex);
        return state_->calls;
    }
    bool CalledOnWindowThread() const {
        std::lock_guard lock(state_->mutex);
        return state_->onWindowThread;
    }
    ~HeldResolver() { Release(); }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable released;
        bool free = false;
        int calls = 0;
        bool onWindowThread = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The server's name is looked up on a worker: a name server that does not
// answer holds up neither the dial nor the block, which is placed at once; the
// server's way opens with the hold after the answer.
TEST_F(NetworkManagerKillSwitchTest, ANameServerThatDoesNotAnswerHoldsUpNeitherTheDialNorTheBlock) {
    HeldResolver resolver;
    platform::NetworkManagerNetworkBlock block(sandbox_->BusAddress(), "Tamsor",
                                               resolver.Resolver());
    dialer_->SetBeforeDial(
        [&block](const std::string& gateway) { return block.BeforeDial(gateway); });
    Progress progress;
    ASSERT_NE(DialToEnd(EntryFor(1, "slow-line.example"), "secret", progress), 0u);
    EXPECT_TRUE(WaitUntil([&] { return resolver.Calls() == 1; }));

    const platform::BlockResult held = block.Hold();
    EXPECT_TRUE(held.done) << held.why;
    EXPECT_EQ(block.State(), platform::BlockState::Held);
    EXPECT_EQ(resolver.Calls(), 1) << "one look-up, still under way";
    std::string route;
    sandbox_->RunInside("ip -4 route show 198.51.100.9/32", &route);
    EXPECT_EQ(route, "");

    resolver.Release();
    EXPECT_TRUE(WaitUntil([&] {
        sandbox_->RunInside("ip -4 route show 198.51.100.9/32", &route);
        return block.Hold().done && route.find("dev veth0") != std::string::npos;
    })) << route;
    EXPECT_FALSE(resolver.CalledOnWindowThread());
    EXPECT_TRUE(block.Lift().done);
}

}  // namespace
}  // namespace tamsor::nmtest
