// The history's faults: a damaged file is kept aside and a new one started, a
// lock held by another program delays the rows but loses none, and the end of
// the program waits for them only so long. Each fault is told once.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "history/history_file.h"
#include "history/ip_history_store.h"
#include "tests/history/history_files.h"
#include "tests/support/wait.h"

namespace tamsor::history {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAt(const std::string& path, long offset, const std::string& bytes) {
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(offset);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes over the whole of page `page` (1 is the first) of a database file.
void OverwritePage(const std::string& file, long page) {
    const std::string header = ReadAll(file).substr(0, 100);
    ASSERT_EQ(header.rfind("SQLite format 3", 0), 0u);
    const long pageSize =
        (static_cast<unsigned char>(header[16]) << 8) | static_cast<unsigned char>(header[17]);
    WriteAt(file, (page - 1) * pageSize, std::string(static_cast<size_t>(pageSize), '\xA5'));
}

// The faults a store told, from its worker.
class Faults {
public:
    HistoryStoreOptions Options() {
        HistoryStoreOptions options;
        options.report = [this](const HistoryFault& fault) {
            std::lock_guard lock(mutex_);
            told_.push_back(fault);
        };
        return options;
    }
    std::vector<HistoryFault> All() {
        std::lock_guard lock(mutex_);
        return told_;
    }

private:
    std::mutex mutex_;
    std::vector<HistoryFault> told_;
};

class HistoryFaultsTest : public ::testing::Test {
public:
    std::string File() const { return HistoryFileIn(dir_.path().toStdString() + "/share"); }

    // A file with `count` addresses in it, written and closed by a store.
    void MakeHistory(int count) const {
        IpHistoryStore store(File());
        for (int i = 0; i < count; ++i) {
            store.Record(
                Shown("10.2." + std::to_string(i / 250) + "." + std::to_string(i % 250), 1000 + i));
        }
        ASSERT_TRUE(store.WaitWritten(kBound));
    }

    QTemporaryDir dir_;
    Faults faults_;
};

struct Damage {
    const char* name;
    std::function<void(HistoryFaultsTest&, const std::string& file)> apply;
};

class DamagedFileTest : public HistoryFaultsTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFileTest, IsKeptAsideAndANewHistoryStartsWithoutLosingTheAddress) {
    GetParam().apply(*this, File());
    const std::string damaged = ReadAll(File());
    ASSERT_FALSE(damaged.empty());
    {
        IpHistoryStore store(File(), kDefaultRowLimit, faults_.Options());
        store.Record(Shown("198.51.100.7", 5000));
        ASSERT_TRUE(store.WaitWritten(kBound));
        EXPECT_TRUE(store.Persistent());
        ASSERT_EQ(store.Newest().size(), 1u);
    }
    const std::vector<HistoryFault> told = faults_.All();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, HistoryFault::Kind::Corrupt);
    EXPECT_EQ(told[0].file, File());
    // Kept whole, beside it, under a name that says when: <file>.corrupt-YYYYMMDD-HHMMSS.
    const std::string prefix = File() + ".corrupt-";
    ASSERT_EQ(told[0].movedTo.rfind(prefix, 0), 0u) << told[0].movedTo;
    const std::string stamp = told[0].movedTo.substr(prefix.size());
    ASSERT_EQ(stamp.size(), 15u) << stamp;
    EXPECT_EQ(stamp[8], '-');
    EXPECT_EQ(ReadAll(told[0].movedTo), damaged);
    // A new, whole database at the path, with the address.
    std::string integrity;
    const std::vector<HistoryEntry> rows = RowsInFile(File(), &integrity);
    EXPECT_EQ(integrity, "ok");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].ip, "198.51.100.7");
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedFileTest,
    ::testing::Values(Damage{"GarbageBytes",
                             [](HistoryFaultsTest&, const std::string& file) {
                                 ASSERT_EQ(
                                     ::mkdir(file.substr(0, file.rfind("/tamsor/")).c_str(), 0700),
                                     0);
                                 ASSERT_EQ(::mkdir(file.substr(0, file.rfind('/')).c_str(), 0700),
                                           0);
                                 std::ofstream(file, std::ios::binary)
                                     << std::string(3000, '\x5A') << "not a history at all"
                                     << std::string(1200, '\0');
                             }},
                      // A valid database with its table's first page written over: the file
                      // opens, and only the check on opening finds the damage.
                      Damage{"MalformedPage",
                             [](HistoryFaultsTest& test, const std::string& file) {
                                 test.MakeHistory(300);
                                 OverwritePage(file, 2);
                             }}),
    [](const ::testing::TestParamInfo<Damage>& param) { return std::string(param.param.name); });

// Damage that comes while the program runs: the write that meets it moves the
// file aside, and the address it was writing goes into the new file.
TEST_F(HistoryFaultsTest, DamageFoundByAWriteMovesTheFileAsideAndKeepsTheAddress) {
    IpHistoryStore store(File(), kDefaultRowLimit, faults_.Options());
    for (int i = 0; i < 100; ++i) {
        store.Record(Shown("10.3.0." + std::to_string(i), 1000 + i));
    }
    ASSERT_TRUE(store.WaitWritten(kBound));
    {
        // Everything into the main file, so that its pages are what the next
        // transaction reads; then the table's first page is written over.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close_v2(db);
    }
    OverwritePage(File(), 2);
    ASSERT_TRUE(faults_.All().empty());

    store.Record(Shown("198.51.100.9", 9000));
    ASSERT_TRUE(store.WaitWritten(kBound));
    const std::vector<HistoryFault> told = faults_.All();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, HistoryFault::Kind::Corrupt);
    EXPECT_FALSE(told[0].movedTo.empty());
    EXPECT_EQ(IpsInFile(File()), std::vector<std::string>{"198.51.100.9"});
    EXPECT_EQ(store.Newest().front().ip, "198.51.100.9");
}

// The history's file held by another program for 10 s: the calls return at
// once, the user is told once, and when the lock ends every address is
// written, in order, with its held times.
TEST_F(HistoryFaultsTest, ALockHeldByAnotherProgramDelaysTheAddressesAndLosesNone) {
    MakeHistory(1);
    int ready[2];
    int released[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(released), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            ::_exit(2);
        }
        (void)!::write(ready[1], "L", 1);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        (void)!::write(released[1], "U", 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(released[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other program could not lock the file";
    const auto stillLocked = [&] {
        pollfd end{released[0], POLLIN, 0};
        return ::poll(&end, 1, 0) == 0;
    };

    IpHistoryStore store(File(), kDefaultRowLimit, faults_.Options());
    store.Record(Shown("198.51.100.1", 2000));
    store.Record(Shown("198.51.100.2", 2100));
    store.EndHeld(2150);
    store.Record(Shown("198.51.100.3", 2200));
    // Every call above returned while the file was still locked, and the reads
    // answer from the queued rows.
    EXPECT_TRUE(stillLocked());
    EXPECT_TRUE(store.SeenRecently("198.51.100.2", 2, 0));
    const std::vector<HistoryEntry> shown = store.Newest(3);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].ip, "198.51.100.3");
    EXPECT_EQ(shown[1].heldUntil, 2150);

    ASSERT_TRUE(testing::WaitUntil([&] { return !faults_.All().empty(); }, kBound));
    EXPECT_EQ(faults_.All()[0].kind, HistoryFault::Kind::Locked);
    if (stillLocked()) {
        EXPECT_EQ(IpsInFile(File()).size(), 1u);
    }

    ASSERT_TRUE(store.WaitWritten(kBound));
    EXPECT_FALSE(stillLocked());
    const std::vector<HistoryEntry> rows = RowsInFile(File());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].ip, "198.51.100.1");
    EXPECT_EQ(rows[1].heldUntil, 2100);
    EXPECT_EQ(rows[2].ip, "198.51.100.2");
    EXPECT_EQ(rows[2].heldUntil, 2150);
    EXPECT_EQ(rows[3].ip, "198.51.100.3");
    EXPECT_FALSE(rows[3].heldUntil);
    // One lock, one report, however often the write was tried meanwhile.
    EXPECT_EQ(faults_.All().size(), 1u);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(ready[0]);
    ::close(released[0]);
}

// The store ends (the program ends) with an address still queued behind a
// lock: it waits for the address while the lock lasts, within its bound.
TEST_F(HistoryFaultsTest, TheEndWaitsForQueuedAddressesWhileTheLockEnds) {
    MakeHistory(1);
    FileLock lock(File());
    ASSERT_TRUE(lock.Locked());
    HistoryStoreOptions options = faults_.Options();
    options.flushAtEnd = kBound;
    auto store = std::make_unique<IpHistoryStore>(File(), kDefaultRowLimit, options);
    store->Record(Shown("198.51.100.4", 3000));
    ASSERT_TRUE(testing::WaitUntil([&] { return !faults_.All().empty(); }, kBound));

    std::atomic<bool> gone{false};
    std::thread ending([&] {
        store.reset();
        gone = true;
    });
    // Still waiting: the address is not written yet.
    EXPECT_FALSE(gone);
    lock.Release();
    EXPECT_TRUE(testing::WaitUntil([&] { return gone.load(); }, kBound));
    ending.join();
    EXPECT_EQ(IpsInFile(File()).back(), "198.51.100.4");
}

TEST_F(HistoryFaultsTest, TheEndDoesNotWaitForALockThatLastsBeyondItsBound) {
    MakeHistory(1);
    FileLock lock(File());
    ASSERT_TRUE(lock.Locked());
    HistoryStoreOptions options = faults_.Options();
    options.flushAtEnd = std::chrono::milliseconds(100);
    auto store = std::make_unique<IpHistoryStore>(File(), kDefaultRowLimit, options);
    store->Record(Shown("198.51.100.5", 3000));

    std::atomic<bool> gone{false};
    std::thread ending([&] {
        store.reset();
        gone = true;
    });
    // The lock is still held when the store has gone.
    const bool ended = testing::WaitUntil([&] { return gone.load(); }, kBound);
    lock.Release();
    ending.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(IpsInFile(File()).size(), 1u);
}

struct Unopenable {
    const char* name;
    std::function<void(const std::string& file, const std::string& elsewhere)> plant;
};

class UnopenableFileTest : public HistoryFaultsTest,
                           public ::testing::WithParamInterface<Unopenable> {};

TEST_P(UnopenableFileTest, IsToldOnceAndTheRunKeepsItsAddressesInMemory) {
    ASSERT_EQ(::mkdir(File().substr(0, File().rfind("/tamsor/")).c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(File().substr(0, File().rfind('/')).c_str(), 0700), 0);
    GetParam().plant(File(), dir_.path().toStdString() + "/elsewhere");
    IpHistoryStore store(File(), kDefaultRowLimit, faults_.Options());
    store.Record(Shown("198.51.100.6", 4000));
    EXPECT_FALSE(store.WaitWritten(kBound));
    store.Record(Shown("198.51.100.7", 4100));
    EXPECT_FALSE(store.Persistent());
    const std::vector<HistoryEntry> rows = store.Newest();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].heldUntil, 4100);
    const std::vector<HistoryFault> told = faults_.All();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, HistoryFault::Kind::CannotOpen);
    EXPECT_EQ(told[0].cause, HistoryFault::Cause::NotAFile);
}

INSTANTIATE_TEST_SUITE_P(
    Plants, UnopenableFileTest,
    ::testing::Values(Unopenable{"Folder",
                                 [](const std::string& file, const std::string&) {
                                     ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
                                 }},
                      Unopenable{"Link",
                                 [](const std::string& file, const std::string& elsewhere) {
                                     ASSERT_EQ(::symlink(elsewhere.c_str(), file.c_str()), 0);
                                 }}),
    [](const ::testing::TestParamInfo<Unopenable>& param) {
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace tamsor::history
