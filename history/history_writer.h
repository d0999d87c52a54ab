#pragma once
// The history file's one writing connection. It belongs to the store's worker
// thread: every call may wait for another program's lock, up to the busy
// timeout, and gives up at once when the worker is asked to stop.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "history/history_entry.h"
#include "history/history_fault.h"
#include "history/history_sqlite.h"

namespace tamsor::history {

// The outcome of an open, a check or one step of a write.
struct WriteResult {
    SqlOutcome outcome = SqlOutcome::Ok;
    HistoryFault::Cause cause = HistoryFault::Cause::Unknown;
    std::string message;
    bool Ok() const { return outcome == SqlOutcome::Ok; }
};

// Why, from a system error number.
HistoryFault::Cause CauseOfErrno(int number);

class HistoryWriter {
public:
    // What one transaction changes, in this order.
    struct Change {
        // Ends every row still held: the run that held them is over.
        std::optional<std::int64_t> endStaleAt;
        // Ends one written row: {row id, at}.
        std::optional<std::pair<std::int64_t, std::int64_t>> endRow;
        // Adds a row, ended already when its heldUntil is set; the oldest rows
        // over the bound go in the same transaction.
        std::optional<HistoryEntry> insert;
    };
    using Result = WriteResult;

    HistoryWriter(std::string file, std::size_t rowLimit, std::chrono::milliseconds busyTimeout,
                  std::stop_token stop);
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Opens the file, creating it 0600 in private folders, and checks that it is
    // a whole database before it takes the schema.
    Result Open();
    void Close();
    // Checks the open file again (a reader found it damaged).
    Result Check();

    // One transaction: Begin, Apply, then Commit or Rollback.
    Result Begin();
    // `insertedId` gets the new row's id when the change adds one.
    Result Apply(const Change& change, std::int64_t* insertedId);
    Result Commit();
    void Rollback();
    // Copies the log into the file once it has grown; never waits for readers.
    void CheckpointIfDue();

    // The rows in the file, as of the last commit.
    std::size_t Rows() const { return rows_; }

private:
    struct Db;
    Result Failure(int code) const;
    static Result FailureOn(sqlite3* handle, int code);
    static Result CheckWhole(sqlite3* handle);
    static int OnBusy(void* self, int count);
    static int OnLogCommitted(void* self, sqlite3* db, const char* name, int frames);

    std::string file_;
    std::size_t rowLimit_;
    std::chrono::milliseconds busyTimeout_;
    std::stop_token stop_;
    std::chrono::steady_clock::time_point busySince_;
    std::unique_ptr<Db> db_;
    std::size_t rows_ = 0;
    std::size_t rowsInTransaction_ = 0;
    int logFrames_ = 0;
};

}  // namespace tamsor::history
