// An ordinary user against the real NetworkManager, which asks a real polkitd:
// the dialer runs as that user exactly as the program drives it (connect, switch
// IP, disconnect). The README's rules file, read from the README itself, lets the
// users it names do all of it; a user it does not name, or any user without it,
// reads the dialer's text for a refused authorisation; a prompt the user answers
// lets the dial go on, one the user cancels refuses it.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "tests/integration/networkmanager_fixture.h"
#include "tests/support/polkit_prompt_agent.h"
#include "vpn/dial_state_text.h"

namespace tamsor::nmtest {
namespace {

using testing::PolkitPromptAgent;

// The rules file of the README's section for remote and session-less users,
// verbatim: the test grants exactly what the README tells root to write.
QByteArray ReadmeRulesFile() {
    QFile readme(QStringLiteral(TAMSOR_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype section = text.indexOf(QStringLiteral("(远程和无会话用户)"));
    if (section < 0) {
        return {};
    }
    static const QRegularExpression block(QStringLiteral("```js\\n(.*?)```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = block.match(text, section);
    return match.hasMatch() ? match.captured(1).toUtf8() : QByteArray();
}

// The dialer of one ordinary user, run by nm_user_session inside the sandbox.
class UserSession {
public:
    UserSession(NetworkManagerSandbox& sandbox, const std::string& user) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sandbox.StartInside(
            process_, QStringLiteral(NM_USER_SESSION_PATH),
            {QString::fromStdString(sandbox.BusAddress()), QString::fromStdString(user)});
    }
    ~UserSession() {
        process_.closeWriteChannel();  // end of input ends it
        if (!process_.waitForFinished(30000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    UserSession(const UserSession&) = delete;
    UserSession& operator=(const UserSession&) = delete;

    bool Started() { return process_.waitForStarted(10000); }
    qint64 Pid() const { return process_.processId(); }

    // Sends one command; returns its answer without the echoed command word, or
    // empty when none came. A dial waits up to 100 s for its outcome.
    std::string Ask(const std::string& command) {
        process_.write(QByteArray::fromStdString(command + "\n"));
        const bool answered =
            WaitUntil([this] { return process_.canReadLine(); }, std::chrono::seconds(150));
        if (!answered) {
            return {};
        }
        const std::string line = process_.readLine().trimmed().toStdString();
        const std::string word = command.substr(0, command.find(' '));
        return line.starts_with(word + " ") ? line.substr(word.size() + 1) : line;
    }

private:
    QProcess process_;
};

// A dial's answer: "RESULT HANDLE STATUS".
struct DialAnswer {
    std::string result;
    std::string handle;
    std::string status;
};

DialAnswer Parse(const std::string& answer) {
    const size_t first = answer.find(' ');
    const size_t second = first == std::string::npos ? first : answer.find(' ', first + 1);
    if (second == std::string::npos) {
        return {answer, {}, {}};
    }
    return {answer.substr(0, first), answer.substr(first + 1, second - first - 1),
            answer.substr(second + 1)};
}

class NetworkManagerPolkitTest : public NetworkManagerDialerTest {
protected:
    void SetUp() override {
        rules_ = WithRules() ? ReadmeRulesFile() : QByteArray();
        ASSERT_TRUE(!WithRules() || rules_.contains("polkit.addRule"))
            << "no rules file in the README's section for remote and session-less users";
        NetworkManagerDialerTest::SetUp();
    }

    void TearDown() override {
        if (HasFailure() && sandbox_ != nullptr) {
            std::cerr << "polkitd's log:\n" << sandbox_->PolkitLog() << "\n";
        }
        NetworkManagerDialerTest::TearDown();
    }

    virtual bool WithRules() const { return true; }

    std::vector<std::string> Protocols() const override { return {"pptp"}; }

    void Configure(NetworkManagerSandbox& sandbox) override {
        std::string rulesFile;
        if (!rules_.isEmpty()) {
            QFile file(rulesDir_.filePath(QStringLiteral("50-tamsor.rules")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(rules_) == rules_.size());
            rulesFile = file.fileName().toStdString();
        }
        sandbox.RunPolkitd(rulesFile);
        // The README's rule names the user "alice" and the group "tamsor".
        sandbox.AddUser("alice");
        sandbox.AddUser("bob", "tamsor");
        sandbox.AddUser("carol");
    }

    // The text the window shows for a refused authorisation, as the dialer gives it.
    std::string RefusedText() { return vpn::SystemErrorText(*dialer_, 5); }

    bool UserProfileExists(const std::string& user) {
        return !ProfilePathByUuid(platform::nm::ProfileUuid("Tamsor", user)).isEmpty();
    }

    QByteArray rules_;
    QTemporaryDir rulesDir_;
};

// The user the rule names: connect, switch IP and disconnect all work, each seen
// from NetworkManager's side too, and the profile is that user's own.
TEST_F(NetworkManagerPolkitTest, NamedUserConnectsSwitchesAndDisconnects) {
    UserSession alice(*sandbox_, "alice");
    ASSERT_TRUE(alice.Started());

    const DialAnswer connected = Parse(alice.Ask("connect vpn1.example"));
    ASSERT_EQ(connected.result, "connected") << connected.status;
    EXPECT_TRUE(UserProfileExists("alice"));
    const std::vector<QString> first = ActiveVpnPaths();
    ASSERT_EQ(first.size(), 1u);

    const DialAnswer switched = Parse(alice.Ask("switch"));
    ASSERT_EQ(switched.result, "connected") << switched.status;
    EXPECT_NE(switched.handle, connected.handle);
    const std::vector<QString> second = ActiveVpnPaths();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second.front(), first.front()) << "switch IP dialled no new connection";

    EXPECT_EQ(alice.Ask("disconnect"), "down");
    EXPECT_TRUE(WaitUntil([&] { return ActiveVpnPaths().empty(); }));
}

// The rule's group line: a member of "tamsor" connects and disconnects; a user
// the rule does not name is refused with the dialer's text and leaves nothing.
TEST_F(NetworkManagerPolkitTest, GroupMemberIsGrantedAndOthersAreRefused) {
    {
        UserSession bob(*sandbox_, "bob");
        ASSERT_TRUE(bob.Started());
        const DialAnswer connected = Parse(bob.Ask("connect vpn1.example"));
        EXPECT_EQ(connected.result, "connected") << connected.status;
        EXPECT_EQ(bob.Ask("disconnect"), "down");
    }
    UserSession carol(*sandbox_, "carol");
    ASSERT_TRUE(carol.Started());
    const DialAnswer refused = Parse(carol.Ask("connect vpn1.example"));
    EXPECT_EQ(refused.result, "not-written");
    EXPECT_EQ(refused.status, RefusedText());
    EXPECT_FALSE(UserProfileExists("carol"));
    EXPECT_TRUE(WaitUntil([&] { return ActiveVpnPaths().empty(); }));
}

// A prompt held open and then answered (the user typed the password): the dial
// waits for it and goes on; polkitd asked for both of Tamsor's actions.
TEST_F(NetworkManagerPolkitTest, AnsweredPromptLetsTheDialGoOn) {
    UserSession carol(*sandbox_, "carol");
    ASSERT_TRUE(carol.Started());
    PolkitPromptAgent agent(sandbox_->BusAddress(), carol.Pid(), std::chrono::seconds(2),
                            PolkitPromptAgent::Answer::Allow);
    std::string error;
    ASSERT_TRUE(agent.Start(error)) << error;

    const DialAnswer connected = Parse(carol.Ask("connect vpn1.example"));
    EXPECT_EQ(connected.result, "connected") << connected.status;
    const std::vector<std::string> events = agent.Events();
    for (const char* action : {"org.freedesktop.NetworkManager.settings.modify.own",
                               "org.freedesktop.NetworkManager.network-control"}) {
        EXPECT_NE(std::find(events.begin(), events.end(), std::string("prompt ") + action),
                  events.end())
            << action;
    }
    EXPECT_EQ(agent.OpenPrompts(), 0);
    EXPECT_EQ(carol.Ask("disconnect"), "down");
}

// A prompt left open longer than any bound of ours (the user looks for the
// password): the dial waits as long as NetworkManager does, then goes on, and
// the program's events kept flowing meanwhile.
TEST_F(NetworkManagerPolkitTest, APromptHeldLongIsWaitedOutWithTheEventsFlowing) {
    UserSession carol(*sandbox_, "carol");
    ASSERT_TRUE(carol.Started());
    PolkitPromptAgent agent(sandbox_->BusAddress(), carol.Pid(), std::chrono::seconds(20),
                            PolkitPromptAgent::Answer::Allow);
    std::string error;
    ASSERT_TRUE(agent.Start(error)) << error;

    const DialAnswer connected = Parse(carol.Ask("connect vpn1.example"));
    EXPECT_EQ(connected.result, "connected") << connected.status;
    EXPECT_GT(std::stoll(carol.Ask("ticks")), 100);
    EXPECT_EQ(carol.Ask("disconnect"), "down");
}

// A prompt the user cancels is a refusal like any other.
TEST_F(NetworkManagerPolkitTest, CancelledPromptIsARefusal) {
    UserSession carol(*sandbox_, "carol");
    ASSERT_TRUE(carol.Started());
    PolkitPromptAgent agent(sandbox_->BusAddress(), carol.Pid(), std::chrono::seconds(1),
                            PolkitPromptAgent::Answer::Deny);
    std::string error;
    ASSERT_TRUE(agent.Start(error)) << error;

    const DialAnswer refused = Parse(carol.Ask("connect vpn1.example"));
    EXPECT_EQ(refused.result, "not-written");
    EXPECT_EQ(refused.status, RefusedText());
    EXPECT_EQ(agent.Events().back(),
              "answered org.freedesktop.NetworkManager.settings.modify.own deny");
}

class NetworkManagerWithoutPolkitRuleTest : public NetworkManagerPolkitTest {
protected:
    bool WithRules() const override { return false; }
};

// Without the rules file, even the user the README names is refused: the window
// reads the dialer's text, which says what is missing and where to read on.
TEST_F(NetworkManagerWithoutPolkitRuleTest, NamedUserIsRefusedWithTheDialersText) {
    UserSession alice(*sandbox_, "alice");
    ASSERT_TRUE(alice.Started());
    const DialAnswer refused = Parse(alice.Ask("connect vpn1.example"));
    EXPECT_EQ(refused.result, "not-written");
    EXPECT_EQ(refused.status, RefusedText());
    EXPECT_TRUE(refused.status.starts_with("拒绝访问。")) << refused.status;
    EXPECT_NE(refused.status.find("polkit"), std::string::npos) << refused.status;
    EXPECT_FALSE(UserProfileExists("alice"));
    EXPECT_EQ(alice.Ask("tunnel"), "down");
}

}  // namespace
}  // namespace tamsor::nmtest
