// What the dialer believes NetworkManager has active, as signals, readings and
// its own calls arrive in the orders that two threads allow.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/remote_access/networkmanager/nm_active_connections.h"

namespace tamsor::platform::nm {
namespace {

const QString kOurs = QStringLiteral("/active/7");
const QString kOther = QStringLiteral("/active/3");

ActiveConnection Read(const QString& path, uint32_t state = 2) {
    return {path, QStringLiteral("id"), QStringLiteral("uuid"), true, state, true};
}
ActiveConnection Dialled(const QString& path) {
    return {path, QStringLiteral("Tamsor"), QStringLiteral("uuid"), true, 0, false};
}

std::vector<QString> Listed(const ActiveConnections& active) {
    std::vector<QString> paths;
    const std::optional<std::vector<ActiveConnection>> current = active.Current();
    for (const ActiveConnection& connection : current.value()) {
        paths.push_back(connection.path);
    }
    return paths;
}

struct Sequence {
    const char* name;
    std::function<void(ActiveConnections&)> events;
    std::vector<QString> listed;
};

class ActiveConnectionsTest : public ::testing::TestWithParam<Sequence> {};

TEST_P(ActiveConnectionsTest, ListsWhatTheEventsLeave) {
    ActiveConnections active;
    active.KeepOnly({kOther});
    active.Put(Read(kOther));
    active.MarkComplete(QStringLiteral(":1.5"));
    GetParam().events(active);
    EXPECT_EQ(Listed(active), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ActiveConnectionsTest,
    ::testing::Values(
        // The daemon's list sent before our activation began reaches the D-Bus
        // thread after the dial put it in: the activation stays.
        Sequence{"OlderListKeepsOurActivation",
                 [](ActiveConnections& a) {
                     a.Put(Dialled(kOurs));
                     a.KeepOnly({kOther});
                 },
                 {kOther, kOurs}},
        // Once a list has held it, a list without it ends it.
        Sequence{"ListWithoutItEndsItOnceConfirmed",
                 [](ActiveConnections& a) {
                     a.Put(Dialled(kOurs));
                     a.KeepOnly({kOther, kOurs});
                     a.KeepOnly({kOther});
                 },
                 {kOther}},
        // The activation failed so fast that its end arrived before the dial put it in.
        Sequence{"EndBeforeTheDialPutsItIn",
                 [](ActiveConnections& a) {
                     a.SetState(kOurs, 4);
                     a.Put(Dialled(kOurs));
                 },
                 {kOther}},
        // A reading of a connection that has ended since is stale.
        Sequence{"LateReadingOfAnEndedConnection",
                 [](ActiveConnections& a) {
                     a.Put(Read(kOurs));
                     a.End(kOurs);
                     a.Put(Read(kOurs));
                 },
                 {kOther}},
        // A dial's own entry never replaces the daemon's reading of it.
        Sequence{"DialAfterTheReadingKeepsTheReading",
                 [](ActiveConnections& a) {
                     a.Put(Read(kOurs));
                     a.Put(Dialled(kOurs));
                     a.KeepOnly({kOther});
                 },
                 {kOther}},
        Sequence{"DeactivatedStateEnds", [](ActiveConnections& a) { a.SetState(kOther, 4); }, {}}),
    [](const ::testing::TestParamInfo<Sequence>& test) { return std::string(test.param.name); });

// Until the daemon's list has been read in full there is no answer, so that a
// caller asks the daemon instead of taking "nothing active" for the truth; a
// daemon that went away takes everything known along.
TEST(ActiveConnectionsCompletenessTest, NoAnswerUntilReadInFull) {
    ActiveConnections active;
    EXPECT_FALSE(active.Current().has_value());
    active.Put(Read(kOther));
    EXPECT_FALSE(active.Current().has_value());
    active.MarkComplete(QStringLiteral(":1.5"));
    EXPECT_EQ(Listed(active), std::vector<QString>{kOther});
    // Another daemon owns the name now: what was kept is not its list.
    EXPECT_FALSE(active.Current(QStringLiteral(":1.9")).has_value());
    EXPECT_TRUE(active.Current(QStringLiteral(":1.5")).has_value());

    active.End(kOurs);
    active.Forget();
    EXPECT_FALSE(active.Current().has_value());
    // A new daemon starts its paths again: one ended under the old daemon is new.
    active.Put(Read(kOurs));
    active.MarkComplete(QStringLiteral(":1.5"));
    EXPECT_EQ(Listed(active), std::vector<QString>{kOurs});
}

TEST(ActiveConnectionsCompletenessTest, UnknownPathsAreToBeRead) {
    ActiveConnections active;
    active.Put(Read(kOther));
    active.End(kOurs);
    const QString fresh = QStringLiteral("/active/9");
    EXPECT_EQ(active.KeepOnly({kOther, kOurs, fresh}), std::vector<QString>{fresh});
}

}  // namespace
}  // namespace tamsor::platform::nm
