// The IP history database on disk: what it keeps across runs, its bound, its
// file, and what a killed writer leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstdio>
#include <set>

#include "history/history_file.h"
#include "history/ip_history_store.h"
#include "tests/history/history_files.h"
#include "tests/support/wait.h"

namespace tamsor::history {
namespace {

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// The rows as another program reads them: read-only, as the command-line tool does.
std::vector<std::int64_t> IdsReadOnly(const std::string& file, std::string* integrity = nullptr) {
    sqlite3* db = nullptr;
    std::vector<std::int64_t> ids;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM ip_history ORDER BY id", -1, &stmt, nullptr);
        while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
            ids.push_back(sqlite3_column_int64(stmt, 0));
        }
        sqlite3_finalize(stmt);
        if (integrity != nullptr) {
            sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
            if (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
                *integrity = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            }
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close_v2(db);
    return ids;
}

class IpHistoryStoreTest : public ::testing::Test {
protected:
    std::string DataHome() const { return dir_.path().toStdString() + "/share"; }
    std::string File() const { return HistoryFileIn(DataHome()); }

    QTemporaryDir dir_;
};

TEST_F(IpHistoryStoreTest, KeepsRowsAcrossARestartNewestFirstWithHeldTimes) {
    {
        IpHistoryStore store(File());
        store.Open(1000);
        ASSERT_TRUE(store.WaitWritten(kBound));
        EXPECT_TRUE(store.Persistent());
        store.Record(Shown("1.1.1.1", 1000));
        store.Record(Shown("2.2.2.2", 1100));  // the next connect ends 1.1.1.1
        store.EndHeld(1250);                   // a disconnect ends 2.2.2.2
        store.Record(Shown("3.3.3.3", 1300));  // held when the run ends
    }
    IpHistoryStore again(File());
    again.Open(2000);
    const std::vector<HistoryEntry> rows = again.Newest();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].ip, "3.3.3.3");
    EXPECT_EQ(rows[1].ip, "2.2.2.2");
    EXPECT_EQ(rows[2].ip, "1.1.1.1");
    EXPECT_EQ(rows[2].heldUntil, 1100);
    EXPECT_EQ(rows[1].heldUntil, 1250);
    // The run that held it is over: it ends when the next run opens the store.
    EXPECT_EQ(rows[0].heldUntil, 2000);
    EXPECT_EQ(rows[2].location, "广东省深圳市 电信");
    EXPECT_EQ(rows[2].province, "广东");
    EXPECT_EQ(rows[2].city, "深圳");
    EXPECT_EQ(rows[2].host, "gd1.lines.tamsor.example");
    EXPECT_EQ(rows[2].protocol, "L2TP");
    EXPECT_EQ(rows[2].shownAt, 1000);
}

TEST_F(IpHistoryStoreTest, MakesAPrivateFolderAndFileWithTheSharedSchema) {
    {
        IpHistoryStore store(File());
        store.Record(Shown("1.1.1.1", 1000));
    }
    EXPECT_EQ(ModeOf(DataHome() + "/tamsor"), 0700u);
    EXPECT_EQ(ModeOf(File()), 0600u);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const auto single = [db](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string value;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        if (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return value;
    };
    EXPECT_EQ(single("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(single("PRAGMA user_version"), "1");
    EXPECT_NE(single("SELECT sql FROM sqlite_master WHERE name = 'ip_history_shown_at'"), "");
    EXPECT_EQ(single("SELECT group_concat(name, ',') FROM pragma_table_info('ip_history')"),
              "id,ip,location,province,city,host,protocol,shown_at,held_until");
    sqlite3_close_v2(db);
}

TEST_F(IpHistoryStoreTest, AFileItCannotOpenLeavesTheHistoryInMemory) {
    // A folder where the file should be.
    ASSERT_EQ(::mkdir(DataHome().c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((DataHome() + "/tamsor").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(File().c_str(), 0700), 0);
    IpHistoryStore store(File());
    store.Record(Shown("1.1.1.1", 1000));
    EXPECT_FALSE(store.WaitWritten(kBound));
    EXPECT_FALSE(store.Persistent());
    EXPECT_TRUE(store.SeenRecently("1.1.1.1", 5, 0));
}

TEST_F(IpHistoryStoreTest, DoesNotFollowALinkPlantedAtItsPath) {
    ASSERT_EQ(::mkdir(DataHome().c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((DataHome() + "/tamsor").c_str(), 0700), 0);
    const std::string target = dir_.path().toStdString() + "/elsewhere";
    ASSERT_EQ(::symlink(target.c_str(), File().c_str()), 0);
    IpHistoryStore store(File());
    store.Open(1000);
    EXPECT_FALSE(store.WaitWritten(kBound));
    EXPECT_FALSE(store.Persistent());
    struct stat info {};
    EXPECT_NE(::stat(target.c_str(), &info), 0) << "the link was followed";
}

TEST_F(IpHistoryStoreTest, KeepsTheNewestRowsUpToItsBound) {
    IpHistoryStore store(File(), 50);
    for (int i = 0; i < 120; ++i) {
        store.Record(Shown("10.0.0." + std::to_string(i), 1000 + i));
    }
    EXPECT_EQ(store.RowCount(), 50u);
    const std::vector<HistoryEntry> rows = store.Newest();
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows.front().ip, "10.0.0.119");
    EXPECT_EQ(rows.back().ip, "10.0.0.70");
    ASSERT_TRUE(store.WaitWritten(kBound));
    EXPECT_EQ(IdsReadOnly(File()).size(), 50u);
    // A store opened on a fuller file than its bound trims it at the next write.
    IpHistoryStore smaller(File(), 10);
    smaller.Record(Shown("10.0.1.1", 2000));
    ASSERT_TRUE(smaller.WaitWritten(kBound));
    EXPECT_EQ(smaller.RowCount(), 10u);
    EXPECT_EQ(smaller.Newest().back().ip, "10.0.0.111");
}

TEST_F(IpHistoryStoreTest, ARepeatIsAmongTheLastAddressesOrWithinTheMinutes) {
    IpHistoryStore store(File());
    // Oldest first: A at 1000, then B, C, D, E, F one minute apart.
    const std::vector<std::string> ips{"A", "B", "C", "D", "E", "F"};
    for (size_t i = 0; i < ips.size(); ++i) {
        store.Record(Shown(ips[i], 1000 + 60 * static_cast<std::int64_t>(i)));
    }
    struct Case {
        std::string ip;
        std::size_t last;
        std::int64_t since;
        bool seen;
    };
    for (const Case& c : std::vector<Case>{
             {"F", 1, 99999, true},   // the previous address
             {"B", 5, 99999, true},   // fifth newest
             {"A", 5, 99999, false},  // sixth newest, outside both windows
             {"A", 6, 99999, true},
             {"A", 0, 1000, true},  // shown at the window's first second
             {"A", 0, 1001, false},
             {"Z", 100, 0, false},  // never seen
         }) {
        EXPECT_EQ(store.SeenRecently(c.ip, c.last, c.since), c.seen)
            << c.ip << " last " << c.last << " since " << c.since;
    }
}

// A writer killed in the middle of a burst leaves a readable database holding
// every row it had committed.
TEST_F(IpHistoryStoreTest, AWriterKilledDuringABurstLeavesEveryCommittedRow) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        IpHistoryStore store(File());
        for (std::int64_t i = 0;; ++i) {
            store.Record(Shown("10.1." + std::to_string(i % 250) + ".1", 1000 + i));
            if (!store.WaitWritten(kBound)) {
                ::_exit(2);
            }
            // Told only once the transaction is committed.
            const std::int64_t committed = i + 1;
            if (::write(pipeEnds[1], &committed, sizeof committed) != sizeof committed) {
                ::_exit(3);
            }
        }
    }
    ::close(pipeEnds[1]);
    std::int64_t committed = 0;
    while (committed < 400 &&
           ::read(pipeEnds[0], &committed, sizeof committed) == sizeof committed) {
    }
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
    // Whatever was still in the pipe was committed too.
    while (::read(pipeEnds[0], &committed, sizeof committed) == sizeof committed) {
    }
    ::close(pipeEnds[0]);

    std::string integrity;
    const std::vector<std::int64_t> ids = IdsReadOnly(File(), &integrity);
    EXPECT_EQ(integrity, "ok");
    ASSERT_GE(static_cast<std::int64_t>(ids.size()), committed);
    // Rows 1..committed all there, and at most the one in flight beyond them.
    EXPECT_LE(static_cast<std::int64_t>(ids.size()), committed + 1);
    for (std::int64_t id = 1; id <= committed; ++id) {
        ASSERT_EQ(ids[static_cast<size_t>(id - 1)], id);
    }
    // And the program's own store opens it and goes on.
    IpHistoryStore store(File());
    store.Record(Shown("9.9.9.9", 5000));
    EXPECT_EQ(store.Newest(1).front().ip, "9.9.9.9");
}

}  // namespace
}  // namespace tamsor::history
