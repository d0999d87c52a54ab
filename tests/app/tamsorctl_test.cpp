// tamsorctl as a script runs it, against the program in this process on a
// private session bus: its output, its exit status and its messages.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>

#include "lines/line_list_view.h"
#include "tests/app/script_fixture.h"

namespace tamsor::app {
namespace {

using platform::SimulatedRemoteAccess;

struct CtlRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class TamsorctlTest : public ScriptFixture {
protected:
    void SetUp() override {
        ScriptFixture::SetUp();
        // Each test hands tamsorctl this directory as XDG_DATA_HOME, so the history tests need it
        // to exist before anything runs.
        ASSERT_TRUE(dataHome_.isValid());
    }

    // Runs tamsorctl with `arguments` until it ends, while this process's
    // window (and so the service) keeps working.
    CtlRun Ctl(const QStringList& arguments, const std::string& busAddress = {},
               const QStringList& prefix = {}) {
        // Starts from the whole system environment and overrides only two variables. The child
        // keeps PATH and the rest, but it talks to the chosen bus and reads data under the private
        // directory.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // An empty busAddress means the fixture's own bus, where the program in this process
        // serves. Callers pass another address to reach a bus with no service, or no bus at all.
        environment.insert(
            QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
            QString::fromStdString(busAddress.empty() ? bus->Address() : busAddress));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome_.path());
        QProcess ctl;
        ctl.setProcessEnvironment(environment);
        // With a prefix, its first entry is the program started. Its remaining entries, then the
        // tamsorctl path, then the arguments become that program's arguments. For example
        // {setpriv, --reuid=65534, …} runs "setpriv --reuid=65534 … <tamsorctl> connect".
        if (prefix.isEmpty()) {
            ctl.start(QStringLiteral(TAMSORCTL_PATH), arguments);
        } else {
            ctl.start(prefix.front(), prefix.mid(1) << QStringLiteral(TAMSORCTL_PATH) << arguments);
        }
        // If the run outlasts 60 s, this expectation fails but the run is still returned. Its
        // output is whatever had been written by then.
        EXPECT_TRUE(tamsor::testing::WaitUntil([&] { return ctl.state() == QProcess::NotRunning; },
                                               std::chrono::seconds(60)));
        // A run that did not end normally, such as a crash, reports -1. That value never matches
        // the 0, 1 or 2 the tests expect.
        return {ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1,
                ctl.readAllStandardOutput().toStdString(),
                ctl.readAllStandardError().toStdString()};
    }

    // The file the history tests create and check, under the private data home the child also
    // receives.
    QString HistoryFile() const {
        return dataHome_.path() + QStringLiteral("/tamsor/ip-history.sqlite3");
    }

    QTemporaryDir dataHome_;
};

TEST_F(TamsorctlTest, SaysPlainlyWhenTheProgramIsNotRunning) {
    // A second private bus on which the program never registers. tamsorctl therefore finds a bus
    // but no service on it.
    tamsor::testing::PrivateBus empty;
    ASSERT_FALSE(empty.Address().empty());
    // Every command, including switch --wait, must end at once with exit 1 and a message on stderr
    // only.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("status")},
          QStringList{QStringLiteral("switch"), QStringLiteral("--wait")},
          QStringList{QStringLiteral("disconnect")}}) {
        const CtlRun run = Ctl(arguments, empty.Address());
        EXPECT_EQ(run.exitCode, 1) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_NE(run.err.find("Tamsor is not running"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // A bus address whose socket path does not exist. This failure has its own message, distinct
    // from the no-service case above.
    const CtlRun noBus = Ctl({QStringLiteral("status")}, "unix:path=/nonexistent/bus");
    EXPECT_EQ(noBus.exitCode, 1);
    EXPECT_NE(noBus.err.find("no session bus"), std::string::npos) << noBus.err;
}

TEST_F(TamsorctlTest, UsageErrorsExitWithTwo) {
    // Exit 2 is kept for bad command lines, and each one must print the usage text on stderr.
    for (const QStringList& arguments :
         {QStringList{}, QStringList{QStringLiteral("reboot")},
          QStringList{QStringLiteral("status"), QStringLiteral("--wait")},
          QStringList{QStringLiteral("switch"), QStringLiteral("--timeout"), QStringLiteral("0")},
          QStringList{QStringLiteral("switch"), QStringLiteral("--timeout")},
          QStringList{QStringLiteral("history"), QStringLiteral("--limit"), QStringLiteral("x")},
          QStringList{QStringLiteral("connect"), QStringLiteral("--province"), QStringLiteral("x")},
          QStringList{QStringLiteral("connect"), QStringLiteral("--fastest"),
                      QStringLiteral("--province")},
          QStringList{QStringLiteral("lines"), QStringLiteral("--wait")}}) {
        const CtlRun run = Ctl(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_NE(run.err.find("usage: tamsorctl"), std::string::npos) << run.err;
    }
    // None of the rejected command lines may reach the service, so not one dial was made.
    EXPECT_TRUE(remoteAccess().Dials().empty());
}

TEST_F(TamsorctlTest, ActionsBeforeSignInFailWithTheReason) {
    // Before a sign-in, an action fails with exit 1, while status still succeeds and reports the
    // signed-out state.
    const CtlRun run = Ctl({QStringLiteral("switch")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("nobody is signed in"), std::string::npos) << run.err;
    const CtlRun status = Ctl({QStringLiteral("status")});
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_NE(status.out.find("signed-out"), std::string::npos) << status.out;
}

TEST_F(TamsorctlTest, ConnectThenStatusAsJson) {
    SignIn("test", "test123");
    // connect returns before the tunnel is up. The wait for a shown IP lets the status call below
    // see the connected state.
    const CtlRun connect = Ctl({QStringLiteral("connect")});
    ASSERT_EQ(connect.exitCode, 0) << connect.err;
    ASSERT_TRUE(WaitUntil([&] { return !client->shownIps.empty(); }));

    const CtlRun run = Ctl({QStringLiteral("status"), QStringLiteral("--json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // status --json prints one JSON object. Its fields must agree with the window, e.g. location
    // equals the label text and publicIp equals Ip().
    const QJsonObject status = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    EXPECT_EQ(status.value(QStringLiteral("state")).toString(), QStringLiteral("connected"));
    EXPECT_EQ(status.value(QStringLiteral("publicIp")).toString().toStdString(), Ip());
    EXPECT_EQ(status.value(QStringLiteral("location")).toString().toStdString(),
              main().透明标签_归属地->Text());
    EXPECT_EQ(status.value(QStringLiteral("line")).toString(),
              QStringLiteral("default.lines.tamsor.example"));
    EXPECT_EQ(status.value(QStringLiteral("protocol")).toString(), QStringLiteral("PPTP"));

    // A second connect while the tunnel is up is refused with exit 1 rather than redialling.
    const CtlRun again = Ctl({QStringLiteral("connect")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("already up"), std::string::npos) << again.err;
}

// A tunnel that fell while nothing watched it, then a logout: status tells what
// is, not what the window showed last.
TEST_F(TamsorctlTest, StatusAfterADropAndAfterASignOut) {
    SignIn("test", "test123");
    ConnectAndWaitForAddress();
    // Drops the tunnel behind the window's back. status must report the live state, with empty
    // publicIp and location, rather than the last address shown.
    remoteAccess().DropAll();
    const auto status = [&] {
        const CtlRun run = Ctl({QStringLiteral("status"), QStringLiteral("--json")});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    };
    const QJsonObject dropped = status();
    EXPECT_EQ(dropped.value(QStringLiteral("state")).toString(), QStringLiteral("disconnected"));
    EXPECT_EQ(dropped.value(QStringLiteral("publicIp")).toString(), QString());
    EXPECT_EQ(dropped.value(QStringLiteral("location")).toString(), QString());
    // The chosen line survives the drop; the sign-out below clears it.
    EXPECT_EQ(dropped.value(QStringLiteral("line")).toString(),
              QStringLiteral("default.lines.tamsor.example"));

    // Logout takes effect only after the confirm window's button is clicked. Status is read after
    // that click.
    main().透明标签_注销->pressed();
    windows->Confirm().超级按钮_确认->click();
    const QJsonObject signedOut = status();
    EXPECT_EQ(signedOut.value(QStringLiteral("state")).toString(), QStringLiteral("signed-out"));
    EXPECT_EQ(signedOut.value(QStringLiteral("line")).toString(), QString());
    const CtlRun connect = Ctl({QStringLiteral("connect")});
    EXPECT_EQ(connect.exitCode, 1);
    EXPECT_NE(connect.err.find("nobody is signed in"), std::string::npos) << connect.err;
}

TEST_F(TamsorctlTest, SwitchWaitPrintsTheNewAddressOnceTheWindowShowsIt) {
    SignIn("test", "test123");
    ConnectAndWaitForAddress();
    const std::string before = Ip();

    // switch --wait prints only the new address and a newline, and only once the window shows it.
    // Two dials are the first connect plus one redial.
    const CtlRun run = Ctl({QStringLiteral("switch"), QStringLiteral("--wait")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(IsAddress(Ip())) << Ip();
    EXPECT_EQ(run.out, Ip() + "\n");
    EXPECT_NE(Ip(), before);
    EXPECT_EQ(remoteAccess().Dials().size(), 2u);
}

TEST_F(TamsorctlTest, FailingSwitchWaitFailsAtOnce) {
    SignIn("test", "test123");
    ConnectAndWaitForAddress();
    // With kErrorPortClosed in the script, the switch's dial fails. --wait must then end at once
    // with exit 1 instead of waiting out its timeout, and the connect button's tag goes back to
    // 连接.
    remoteAccess().SetScript({{0, 0}, {0, SimulatedRemoteAccess::kErrorPortClosed}});

    const CtlRun run = Ctl({QStringLiteral("switch"), QStringLiteral("--wait")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("the switch failed"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(main().超级按钮_连接->Tag(), "连接");
}

// The redial comes up with the address it had: no new IP, so the wait runs out.
TEST_F(TamsorctlTest, SwitchWaitGivesUpAtItsTimeOutOnARepeatedAddress) {
    SignIn("test", "test123");
    ConnectAndWaitForAddress();
    const std::string before = Ip();
    // The public-IP reply is pinned to the current address and location. The redial therefore
    // shows the same IP, and the wait ends only at its 2 s timeout with a message naming that
    // address.
    standin.SetPublicIpReply(before, main().透明标签_归属地->Text());
    const CtlRun run = Ctl({QStringLiteral("switch"), QStringLiteral("--wait"),
                            QStringLiteral("--timeout"), QStringLiteral("2")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no new IP within 2 s (the same address " + before + " came again)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Ip(), before);
}

// The history as the program writes it, with three entries and, when given, a
// newest fourth whose location is the SQL expression `location`.
void CreateHistory(const QString& file, const std::string& location = {}) {
    // sqlite3_open creates the file but not its directory, so the directory is made first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
    // The rows are inserted out of shown_at order (…000, …900, …300), so the output order proves a
    // sort by shown_at rather than by id. The row shown at 1800000900 has a NULL held_until. The
    // other two are held for 300 s and 600 s.
    const char* schema =
        "PRAGMA journal_mode=WAL; PRAGMA user_version=1;"
        "CREATE TABLE IF NOT EXISTS ip_history("
        "  id INTEGER PRIMARY KEY, ip TEXT NOT NULL, location TEXT NOT NULL DEFAULT '',"
        "  province TEXT NOT NULL DEFAULT '', city TEXT NOT NULL DEFAULT '',"
        "  host TEXT NOT NULL DEFAULT '', protocol TEXT NOT NULL DEFAULT '',"
        "  shown_at INTEGER NOT NULL, held_until INTEGER);"
        "CREATE INDEX IF NOT EXISTS ip_history_shown_at ON ip_history(shown_at);"
        "INSERT INTO ip_history(ip, location, province, city, host, protocol, shown_at, held_until)"
        " VALUES ('203.0.113.1', '广东省深圳市 电信', '广东', '深圳', 'gd-sz.example', 'PPTP',"
        "         1800000000, 1800000300),"
        "        ('203.0.113.3', '浙江省杭州市 联通', '浙江', '杭州', 'zj-hz.example', 'SSTP',"
        "         1800000900, NULL),"
        "        ('203.0.113.2', '广东省广州市 移动', '广东', '广州', 'gd-gz.example', 'L2TP',"
        "         1800000300, 1800000900);";
    std::string statements = schema;
    // location is pasted into the SQL unquoted, so callers pass an SQL expression, such as a
    // quoted string or a concatenation with char(…). Its shown_at of 1800001000 makes this row the
    // newest.
    if (!location.empty()) {
        statements += "INSERT INTO ip_history(ip, location, shown_at) VALUES ('203.0.113.4', " +
                      location + ", 1800001000);";
    }
    char* message = nullptr;
    // All statements run in one sqlite3_exec. On failure, the error text goes with the expectation
    // and is then freed; sqlite3_free on null does nothing.
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

TEST_F(TamsorctlTest, HistoryReadsTheDatabaseNewestFirstAndLeavesItAlone) {
    // With no history file, history prints nothing, exits 0 and must not create the file.
    const CtlRun missing = Ctl({QStringLiteral("history")});
    EXPECT_EQ(missing.exitCode, 0) << missing.err;
    EXPECT_EQ(missing.out, "");
    EXPECT_FALSE(QFile::exists(HistoryFile()));

    CreateHistory(HistoryFile());
    // The file's bytes before any read. They are compared at the end to show that tamsorctl reads
    // the database without changing it.
    const QByteArray before = [&] {
        QFile file(HistoryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const CtlRun text =
        Ctl({QStringLiteral("history"), QStringLiteral("--limit"), QStringLiteral("2")});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const QStringList lines =
        QString::fromStdString(text.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << text.out;
    EXPECT_TRUE(lines[0].contains(QStringLiteral("203.0.113.3")) &&
                lines[0].contains(QStringLiteral("浙江省杭州市 联通")) &&
                lines[0].contains(QStringLiteral("held now")))
        << text.out;
    EXPECT_TRUE(lines[1].contains(QStringLiteral("203.0.113.2")) &&
                lines[1].contains(QStringLiteral("held 600 s")))
        << text.out;

    // Without --limit, all three rows come newest first: .3, then .2 (L2TP), then .1 (深圳,
    // heldUntil 1800000300). A NULL held_until becomes JSON null.
    const CtlRun json = Ctl({QStringLiteral("history"), QStringLiteral("--json")});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const QJsonArray entries = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).array();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].toObject().value(QStringLiteral("ip")).toString(),
              QStringLiteral("203.0.113.3"));
    EXPECT_TRUE(entries[0].toObject().value(QStringLiteral("heldUntil")).isNull());
    EXPECT_EQ(entries[2].toObject().value(QStringLiteral("city")).toString(),
              QStringLiteral("深圳"));
    EXPECT_EQ(entries[2].toObject().value(QStringLiteral("heldUntil")).toInteger(), 1800000300);
    EXPECT_EQ(entries[1].toObject().value(QStringLiteral("protocol")).toString(),
              QStringLiteral("L2TP"));

    QFile file(HistoryFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// The service's location as a terminal would take it: a title change, a
// screen clear, a line that poses as another record. Printed for people it is
// escaped, one record per line; as JSON it is the exact text.
TEST_F(TamsorctlTest, OutsideTextIsEscapedForTheTerminal) {
    const std::string location = "北京\x1b]0;owned\x07\x1b[2J\nState:     disconnected \\x1b";
    // The same text with each control byte written as \x and two hex digits, the newline as \n and
    // the backslash doubled. The literal "\x1b" already in the text therefore cannot pass for a
    // real escape.
    const std::string escaped = R"(北京\x1b]0;owned\x07\x1b[2J\nState:     disconnected \\x1b)";
    standin.SetPublicIpReply("203.0.113.60", location);
    SignIn("test", "test123");
    ConnectAndWaitForAddress();

    const CtlRun status = Ctl({QStringLiteral("status")});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    // No raw escape byte may reach stdout from any field.
    EXPECT_EQ(status.out.find('\x1b'), std::string::npos) << status.out;
    // The location's newline must not add a line, so the printed location stays on the third line,
    // after State.
    const QStringList lines = QString::fromStdString(status.out).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 6) << status.out;  // five records and the end of the last
    EXPECT_EQ(lines[2].toStdString(), "Location:  " + escaped);
    EXPECT_EQ(lines[0].toStdString(), "State:     connected");

    const CtlRun json = Ctl({QStringLiteral("status"), QStringLiteral("--json")});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // JSON carries the exact text, control bytes included, through JSON's own string escaping.
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(json.out))
                  .object()
                  .value(QStringLiteral("location"))
                  .toString()
                  .toStdString(),
              location);

    // The newest row's location holds ESC and a newline built with char(27) and char(10). It sorts
    // first and must stay on one escaped record, so four rows give four records.
    CreateHistory(HistoryFile(), "'杭州' || char(27) || '[31m' || char(10) || '2026-01-01'");
    const CtlRun history = Ctl({QStringLiteral("history")});
    ASSERT_EQ(history.exitCode, 0) << history.err;
    const QStringList records =
        QString::fromStdString(history.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(records.size(), 4) << history.out;
    EXPECT_TRUE(records[0].contains(QStringLiteral(R"(杭州\x1b[31m\n2026-01-01)"))) << history.out;
    EXPECT_EQ(history.out.find('\x1b'), std::string::npos) << history.out;
}

// A catalogue of a few lines, loaded once signed in, whose figures come as the
// latency prober's sink hands them to the line list: this run probes no host.
class LinesTest : public TamsorctlTest {
protected:
    void SetUp() override {
        TamsorctlTest::SetUp();
        // If the base setup was skipped or failed fatally, there is nothing to build on, and
        // signing in would act on a broken fixture.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The start's downloads end before the catalogue changes: the one after
        // the sign-in brings the new lines, and the old ones are abandoned.
        ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(30)));
        standin::StandinData data = standin.Data();
        // Five dynamic lines and one static line. bj-cy's city is kOutsideCity, so the lines
        // output is checked for escaping too.
        data.dynamicLines = {{"广东", "深圳", "gd-sz.example", "电信", 0, ""},
                             {"广东", "广州", "gd-gz.example", "联通", 0, ""},
                             {"浙江", "杭州", "zj-hz.example", "电信", 0, ""},
                             {"北京", kOutsideCity, "bj-cy.example", "移动", 7, ""},
                             {"上海", "浦东", "sh-pd.example", "电信", 0, ""}};
        data.staticLines = {{"上海", "静安", "st-sh-ja.example", "电信", 0, "203.0.113.50"}};
        standin.SetData(std::move(data));
        SignIn("test", "test123");
        // Waits for the download after the sign-in, so each test starts with this catalogue
        // loaded.
        ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(30)));
    }

    // As the expectations below read a HostLatency: host, whether it answered, round trip and
    // port. 12'600 µs appears as 12.6 ms, and false appears as status 故障.
    void GiveFigures(std::vector<lines::HostLatency> figures) {
        main().LineView().TakeLatencies(std::move(figures));
    }
    void GiveFigures() {
        using std::chrono::microseconds;
        // Figures for four of the five dynamic lines; sh-pd gets none and stays unmeasured. bj-cy
        // did not answer. zj-hz at 12.6 ms is fastest overall, and gd-gz at 25.1 ms is fastest in
        // 广东, ahead of gd-sz at 40.3 ms.
        GiveFigures({{"gd-sz.example", true, microseconds(40'300), 1723},
                     {"gd-gz.example", true, microseconds(25'100), 1723},
                     {"zj-hz.example", true, microseconds(12'600), 1723},
                     {"bj-cy.example", false, microseconds(0), 1723}});
    }
    // The server address of the dial entry named "Tamsor". Read it only after a dial has been
    // made.
    std::string DialledHost() { return remoteAccess().Entries().at("Tamsor").serverAddress; }

    // A city as a terminal would take it: a screen clear and a tab.
    static constexpr const char* kOutsideCity = "朝阳\x1b[2J\t";
};

TEST_F(LinesTest, LinesListsTheCatalogueWithItsFigures) {
    GiveFigures();
    const CtlRun json = Ctl({QStringLiteral("lines"), QStringLiteral("--json")});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const QJsonArray lines = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).array();
    ASSERT_EQ(lines.size(), 5) << json.out;
    // Keyed by host, so the checks below do not depend on the order tamsorctl lists lines in.
    std::map<std::string, QJsonObject> byHost;
    for (const QJsonValue& line : lines) {
        byHost[line.toObject().value(QStringLiteral("host")).toString().toStdString()] =
            line.toObject();
    }
    const QJsonObject fast = byHost["zj-hz.example"];
    EXPECT_EQ(fast.value(QStringLiteral("province")).toString(), QStringLiteral("浙江"));
    EXPECT_EQ(fast.value(QStringLiteral("city")).toString(), QStringLiteral("杭州"));
    EXPECT_EQ(fast.value(QStringLiteral("isp")).toString(), QStringLiteral("电信"));
    EXPECT_EQ(fast.value(QStringLiteral("status")).toString(), QStringLiteral("正常"));
    EXPECT_EQ(fast.value(QStringLiteral("port")).toInt(), 1723);
    // JSON keeps the fraction of a millisecond, e.g. 12'600 µs gives 12.6. The text form below
    // cuts it to whole milliseconds.
    EXPECT_DOUBLE_EQ(fast.value(QStringLiteral("latencyMs")).toDouble(), 12.6);
    EXPECT_TRUE(fast.value(QStringLiteral("measured")).toBool());
    // A probe that got no answer still counts as measured, but its latency is null and its status
    // is 故障. Its city comes back in JSON byte for byte.
    const QJsonObject timedOut = byHost["bj-cy.example"];
    EXPECT_EQ(timedOut.value(QStringLiteral("city")).toString().toStdString(), kOutsideCity);
    EXPECT_EQ(timedOut.value(QStringLiteral("status")).toString(), QStringLiteral("故障"));
    EXPECT_TRUE(timedOut.value(QStringLiteral("latencyMs")).isNull());
    EXPECT_TRUE(timedOut.value(QStringLiteral("measured")).toBool());
    // A host with no figure has a null port and latency, and measured is false.
    const QJsonObject unmeasured = byHost["sh-pd.example"];
    EXPECT_TRUE(unmeasured.value(QStringLiteral("port")).isNull());
    EXPECT_TRUE(unmeasured.value(QStringLiteral("latencyMs")).isNull());
    EXPECT_FALSE(unmeasured.value(QStringLiteral("measured")).toBool());

    const CtlRun plain = Ctl({QStringLiteral("lines")});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << plain.out;
    const QStringList records =
        QString::fromStdString(plain.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(records.size(), 5) << plain.out;
    // Finds a record by a part of its host. An empty result makes the comparison below fail with
    // the whole output visible.
    const auto recordOf = [&](const char* host) {
        for (const QString& record : records) {
            if (record.contains(QString::fromLatin1(host))) {
                return record.toStdString();
            }
        }
        return std::string();
    };
    // Each text record is tab-separated: province, city, ISP, status, host, port, latency. 12.6 ms
    // prints as "12 ms".
    EXPECT_EQ(recordOf("zj-hz"), "浙江\t杭州\t电信\t正常\tzj-hz.example\t1723\t12 ms");
    // The city's escape byte and tab are written as \x1b and \t, so the record keeps exactly seven
    // tab-separated fields. A timed-out line shows 超时 for its latency.
    EXPECT_EQ(recordOf("bj-cy"),
              "北京\t朝阳"
              R"(\x1b[2J\t)"
              "\t移动\t故障\tbj-cy.example\t1723\t超时");
    // An unmeasured line shows "-" for its port and "not measured" for its latency.
    EXPECT_EQ(recordOf("sh-pd"), "上海\t浦东\t电信\t正常\tsh-pd.example\t-\tnot measured");
}

TEST_F(LinesTest, ConnectFastestDialsTheFastestLineOfTheProvinceAsked) {
    GiveFigures();
    // Within 广东, gd-gz (25.1 ms) beats gd-sz (40.3 ms). Its record is printed, it is dialled, and
    // it is stored as the chosen line in the window and the server setting.
    const CtlRun run = Ctl({QStringLiteral("connect"), QStringLiteral("--fastest"),
                            QStringLiteral("--province"), QStringLiteral("广东")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "广东\t广州\t联通\t正常\tgd-gz.example\t1723\t25 ms\n");
    ASSERT_TRUE(WaitUntil([&] { return !client->shownIps.empty(); }));
    EXPECT_EQ(DialledHost(), "gd-gz.example");
    EXPECT_EQ(main().透明标签_已选线路->Text(), "广东广州");
    EXPECT_EQ(ReadSetting(service::kServer), "gd-gz.example");

    // Up already: refused, and the choice stays.
    const CtlRun again = Ctl({QStringLiteral("connect"), QStringLiteral("--fastest")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("already up"), std::string::npos) << again.err;
    EXPECT_EQ(main().透明标签_已选线路->Text(), "广东广州");

    // Disconnect, then wait for background work and the button's 连接 tag. Otherwise the next
    // connect could still be refused as already up.
    ASSERT_EQ(Ctl({QStringLiteral("disconnect")}).exitCode, 0);
    ASSERT_TRUE(process->workers.WaitAll(std::chrono::seconds(20)));
    ASSERT_TRUE(WaitUntil([&] { return main().超级按钮_连接->Tag() == "连接"; }));
    // Without --province, the fastest answered line overall is zj-hz at 12.6 ms. The second dial
    // goes to it.
    const CtlRun any = Ctl({QStringLiteral("connect"), QStringLiteral("--fastest")});
    ASSERT_EQ(any.exitCode, 0) << any.err;
    EXPECT_NE(any.out.find("zj-hz.example"), std::string::npos) << any.out;
    ASSERT_TRUE(WaitUntil([&] { return remoteAccess().Dials().size() == 2; }));
    EXPECT_EQ(DialledHost(), "zj-hz.example");
}

TEST_F(LinesTest, ConnectFastestWithoutAnAnswerIsRefusedAndDialsNothing) {
    const auto refusal = [&](const QStringList& arguments) {
        const CtlRun run = Ctl(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.out;
        EXPECT_EQ(run.out, "");
        return run.err;
    };
    const QStringList fastest{QStringLiteral("connect"), QStringLiteral("--fastest")};
    // The refusal names its reason. Before any figures, no latency is measured in this run. After
    // only a failed probe, no line has answered. With figures but none for any 上海 line, the
    // province-specific message appears.
    EXPECT_NE(refusal(fastest).find("this run measures no latency"), std::string::npos);
    GiveFigures({{"bj-cy.example", false, std::chrono::microseconds(0), 1723}});
    EXPECT_NE(refusal(fastest).find("no line has answered a latency probe yet"), std::string::npos);
    GiveFigures();
    EXPECT_NE(refusal(fastest + QStringList{QStringLiteral("--province"), QStringLiteral("上海")})
                  .find("no line listed for \"上海\" has answered"),
              std::string::npos);
    // None of the refusals dials or changes the chosen server.
    EXPECT_TRUE(remoteAccess().Dials().empty());
    EXPECT_EQ(process->windowValues.chosenServer, "default.lines.tamsor.example");
}

TEST_F(LinesTest, AStaticLineIsBoundFirstAndARefusalDialsNothing) {
    // Switches the view to static lines, so --fastest chooses among them. st-sh-ja gets the only
    // figure: 9 ms on port 4433.
    main().透明标签_静态线路->pressed();
    GiveFigures({{"st-sh-ja.example", true, std::chrono::microseconds(9'000), 4433}});
    standin::StandinData data = standin.Data();
    // Clears every account's static IPs, so the service refuses to bind the line.
    for (standin::Account& account : data.accounts) {
        account.anyStaticIp = false;
        account.staticIps.clear();
    }
    standin.SetData(data);
    const QStringList fastest{QStringLiteral("connect"), QStringLiteral("--fastest")};
    // The refusal to bind comes before any dial: exit 1, no dial, and the chosen server is
    // unchanged.
    const CtlRun refused = Ctl(fastest);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("refused to bind"), std::string::npos) << refused.err;
    EXPECT_TRUE(remoteAccess().Dials().empty());
    EXPECT_EQ(process->windowValues.chosenServer, "default.lines.tamsor.example");

    // anyStaticIp set back to true is enough for the bind to succeed, even with the static IP
    // lists still empty.
    for (standin::Account& account : data.accounts) {
        account.anyStaticIp = true;
    }
    standin.SetData(data);
    const CtlRun run = Ctl(fastest);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "上海\t静安\t电信\t正常\tst-sh-ja.example\t4433\t9 ms\n");
    ASSERT_TRUE(WaitUntil([&] { return !client->shownIps.empty(); }));
    EXPECT_EQ(DialledHost(), "st-sh-ja.example:4433");  // SSTP's own port
    EXPECT_EQ(process->windowValues.chosenStaticIp, "203.0.113.50");
    EXPECT_EQ(process->windowValues.protocol, "SSTP");
}

// A bus that lets every user connect: the service itself refuses callers of
// another user.
class ForeignUserTest : public TamsorctlTest {
protected:
    // The default policy lets any user connect to this bus and own any name. The bus therefore
    // lets a foreign caller through, and the refusal checked below must come from the service
    // itself.
    QString BusConfigFile() override {
        configDir_ = std::make_unique<QTemporaryDir>();
        const QString path = configDir_->path() + QStringLiteral("/bus.conf");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(
                R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
        }
        return path;
    }
    // Keeps bus.conf alive for the fixture's lifetime; QTemporaryDir removes the directory when it
    // is destroyed.
    std::unique_ptr<QTemporaryDir> configDir_;
};

TEST_F(ForeignUserTest, AnotherUsersCallIsRefused) {
    // Switching user needs root and setpriv; without them the test skips.
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        GTEST_SKIP() << "needs root and setpriv to call as another user";
    }
    SignIn("test", "test123");
    // Runs tamsorctl as uid and gid 65534 with no supplementary groups.
    const QStringList asNobody{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                               QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};
    const CtlRun run = Ctl({QStringLiteral("connect")}, {}, asNobody);
    // 126 and 127 mean the command could not be run at all, so the failure is not the service's
    // and the test skips.
    if (run.exitCode == 126 || run.exitCode == 127) {
        GTEST_SKIP() << "tamsorctl cannot be run as another user here: " << run.err;
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("only the user running Tamsor may control it"), std::string::npos)
        << run.err;
    // The foreign call dialled nothing.
    EXPECT_TRUE(remoteAccess().Dials().empty());
    // Our own user is served on the same bus.
    EXPECT_EQ(Ctl({QStringLiteral("connect")}).exitCode, 0);
}

}  // namespace
}  // namespace tamsor::app
