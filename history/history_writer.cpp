/*
 * Owns the history file's single writing SQLite connection. Open prepares the file, switches to
 * WAL, checks integrity, applies the schema and counts the rows, then prepares the statements in
 * Db. Each write is Begin, Apply, then Commit or Rollback. Apply keeps a running row count and
 * prunes the oldest rows past the limit; Commit publishes that count as Rows. A busy handler turns
 * lock waits into polls bounded by the timeout and the stop token. A WAL hook records the log's
 * size so that CheckpointIfDue can copy the log out after a commit.
 */
#include "history/history_writer.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include "history/history_file.h"

namespace tamsor::history {

namespace {

// The log is copied into the file after this many pages, as SQLite's own
// automatic checkpoint does, but outside the commit (see CheckpointIfDue).
constexpr int kCheckpointFrames = 1000;
// How often a wait for another program's lock looks again.
constexpr auto kBusyPoll = std::chrono::milliseconds(10);

}  // namespace

// Maps the errno left by preparing the file to a fault cause. A missing or non-directory path
// component counts as a folder that cannot be written.
HistoryFault::Cause CauseOfErrno(int number) {
    switch (number) {
        case EISDIR:
        case ELOOP:
            return HistoryFault::Cause::NotAFile;
        case EACCES:
        case EPERM:
        case EROFS:
        case ENOENT:
        case ENOTDIR:
            return HistoryFault::Cause::FolderNotWritable;
        case ENOSPC:
        case EDQUOT:
            return HistoryFault::Cause::NoSpace;
        default:
            return HistoryFault::Cause::Unknown;
    }
}

namespace {

HistoryFault::Cause CauseOfCode(int code) {
    // Only the primary code is used, so extended codes such as SQLITE_CANTOPEN_ISDIR map by their
    // family.
    switch (code & 0xFF) {
        case SQLITE_FULL:
            return HistoryFault::Cause::NoSpace;
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return HistoryFault::Cause::FolderNotWritable;
        default:
            return HistoryFault::Cause::Unknown;
    }
}

// Returns the first column of the first row, with *code set to SQLITE_OK. A query that yields no
// row returns 0 with the step code, which callers treat as a failure because it is not SQLITE_OK.
std::int64_t SingleNumber(sqlite3* db, const char* sql, int* code) {
    sqlite3_stmt* stmt = nullptr;
    std::int64_t value = 0;
    *code = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (*code == SQLITE_OK) {
        *code = sqlite3_step(stmt);
        if (*code == SQLITE_ROW) {
            value = sqlite3_column_int64(stmt, 0);
            *code = SQLITE_OK;
        }
    }
    // sqlite3_finalize accepts null, so this line also runs when prepare failed.
    sqlite3_finalize(stmt);
    return value;
}

}  // namespace

struct HistoryWriter::Db {
    // The statements are prepared after `connection` and destroyed before it, in reverse
    // declaration order, so each is finalized while the connection is still open.
    explicit Db(sqlite3* handle)
        : connection(handle),
          begin(handle, "BEGIN IMMEDIATE"),
          commit(handle, "COMMIT"),
          rollback(handle, "ROLLBACK"),
          endStale(handle, "UPDATE ip_history SET held_until = ?1 WHERE held_until IS NULL"),
          endRow(handle,
                 "UPDATE ip_history SET held_until = ?1 WHERE id = ?2 AND held_until IS NULL"),
          insert(handle,
                 "INSERT INTO ip_history(ip, location, province, city, host, protocol, shown_at,"
                 " held_until) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
          prune(handle,
                "DELETE FROM ip_history WHERE id IN"
                " (SELECT id FROM ip_history ORDER BY shown_at, id LIMIT ?1)") {}

    Connection connection;
    // prune deletes the given number of rows with the oldest shown_at, using id to break ties.
    Statement begin, commit, rollback, endStale, endRow, insert, prune;
};

HistoryWriter::HistoryWriter(std::string file, std::size_t rowLimit,
                             std::chrono::milliseconds busyTimeout, std::stop_token stop)
    : file_(std::move(file)),
      rowLimit_(rowLimit),
      busyTimeout_(busyTimeout),
      stop_(std::move(stop)) {}

HistoryWriter::~HistoryWriter() = default;

HistoryWriter::Result HistoryWriter::Failure(int code) const {
    return FailureOn(db_ ? db_->connection.db : nullptr, code);
}

HistoryWriter::Result HistoryWriter::FailureOn(sqlite3* handle, int code) {
    Result result;
    result.outcome = Classify(code);
    result.cause = CauseOfCode(code);
    // sqlite3_errmsg gives the connection's latest error text; without a handle, sqlite3_errstr
    // gives the generic text for the code.
    result.message = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(code);
    if (result.outcome == SqlOutcome::Ok) {
        // A statement that could not be prepared, on a file that opened.
        result.outcome = SqlOutcome::Failed;
    }
    return result;
}

// SQLite passes count 0 on the first retry of each lock wait, so busySince_ marks when that wait
// began. Returning 0 makes the blocked call fail with SQLITE_BUSY; returning 1 retries after a 10
// ms sleep. Example: with busyTimeout_ at 2000 ms, about 200 polls run before giving up, or fewer
// once a stop is requested.
int HistoryWriter::OnBusy(void* self, int count) {
    auto& writer = *static_cast<HistoryWriter*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
        writer.busySince_ = now;
    }
    if (writer.stop_.stop_requested() || now - writer.busySince_ >= writer.busyTimeout_) {
        return 0;
    }
    std::this_thread::sleep_for(kBusyPoll);
    return 1;
}

// Called after each commit with the log's current size in frames. Returning SQLITE_OK leaves the
// commit's result as it was.
int HistoryWriter::OnLogCommitted(void* self, sqlite3*, const char*, int frames) {
    static_cast<HistoryWriter*>(self)->logFrames_ = frames;
    return SQLITE_OK;
}

HistoryWriter::Result HistoryWriter::Open() {
    // Closing first drops the old statements and connection before the file is opened again, as
    // happens after a move-aside.
    Close();
    int number = 0;
    // On failure, `number` holds the errno, which supplies both the cause and the message.
    if (!PrepareHistoryFile(file_, &number)) {
        return {SqlOutcome::Failed, CauseOfErrno(number), std::strerror(number)};
    }
    sqlite3* handle = nullptr;
    // NOFOLLOW refuses a symbolic link as the file. NOMUTEX drops SQLite's per-connection locking,
    // which fits a connection used from one thread.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    int code = sqlite3_open_v2(file_.c_str(), &handle, flags, nullptr);
    // Closes the connection unless it is handed to db_ at the end.
    auto connection = std::make_unique<Connection>(handle);
    // sqlite3_open_v2 can hand back a handle even on failure. Its message is read here, and
    // `connection` closes it on return.
    if (code != SQLITE_OK) {
        return FailureOn(handle, code);
    }
    sqlite3_busy_handler(handle, &HistoryWriter::OnBusy, this);
    // WAL: a commit is one append, readers never block the writer, and a crash
    // leaves the committed transactions. NORMAL syncs at checkpoints only: an
    // application crash loses nothing, a power cut at most the newest rows.
    code = Exec(handle, "PRAGMA journal_mode=WAL");
    if (code == SQLITE_OK) {
        code = Exec(handle, "PRAGMA synchronous=NORMAL");
    }
    if (code != SQLITE_OK) {
        return FailureOn(handle, code);
    }
    // Checked before the schema runs, so a damaged file reports Corrupt instead of having tables
    // written into it.
    if (Result whole = CheckWhole(handle); !whole.Ok()) {
        return whole;
    }
    code = Exec(handle, kHistorySchema);
    if (code == SQLITE_OK) {
        const std::int64_t version = SingleNumber(handle, "PRAGMA user_version", &code);
        // A file already at version 1 or newer is left as it is; a new file reads version 0 and
        // gets version 1.
        if (code == SQLITE_OK && version < kHistorySchemaVersion) {
            code = Exec(handle, "PRAGMA user_version = 1");
        }
    }
    std::size_t rows = 0;
    if (code == SQLITE_OK) {
        rows = static_cast<std::size_t>(
            SingleNumber(handle, "SELECT COUNT(*) FROM ip_history", &code));
    }
    if (code != SQLITE_OK) {
        return FailureOn(handle, code);
    }
    // Checkpoints run outside the commit, so a commit never waits on them.
    sqlite3_wal_hook(handle, &HistoryWriter::OnLogCommitted, this);
    // Clearing the pointer makes the guard's destructor close nothing; Db's own Connection takes
    // the handle over.
    connection->db = nullptr;
    // The statements are prepared against the schema, now in place.
    db_ = std::make_unique<Db>(handle);
    // rows_ starts from the real count, so the first Apply also prunes a file that already holds
    // more rows than the limit.
    rows_ = rows;
    return {};
}

HistoryWriter::Result HistoryWriter::CheckWhole(sqlite3* handle) {
    sqlite3_stmt* stmt = nullptr;
    int code = sqlite3_prepare_v2(handle, "PRAGMA quick_check", -1, &stmt, nullptr);
    std::string verdict;
    if (code == SQLITE_OK) {
        code = sqlite3_step(stmt);
        if (code == SQLITE_ROW) {
            verdict = ColumnText(stmt, 0);
            code = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    if (code != SQLITE_OK) {
        return FailureOn(handle, code);
    }
    if (verdict != "ok") {
        return {SqlOutcome::Corrupt, HistoryFault::Cause::Unknown, verdict};
    }
    return {};
}

HistoryWriter::Result HistoryWriter::Check() {
    return db_ ? CheckWhole(db_->connection.db) : Result{SqlOutcome::Failed, {}, "not open"};
}

void HistoryWriter::Close() {
    // Dropping db_ finalizes the statements and closes the connection; the counters reset, so
    // nothing from the old file carries into the next Open.
    db_.reset();
    rows_ = 0;
    rowsInTransaction_ = 0;
    logFrames_ = 0;
}

HistoryWriter::Result HistoryWriter::Begin() {
    if (!db_) {
        return {SqlOutcome::Failed, {}, "not open"};
    }
    // The count is copied at Begin, so a rolled-back transaction leaves rows_ unchanged.
    rowsInTransaction_ = rows_;
    // BEGIN IMMEDIATE takes the write lock at once, so a lock conflict shows up here, through the
    // busy handler, before any change is applied.
    const int code = RunToEnd(db_->begin.Fresh());
    return code == SQLITE_DONE ? Result{} : Failure(code);
}

HistoryWriter::Result HistoryWriter::Apply(const Change& change, std::int64_t* insertedId) {
    // Callers reach this only after a successful Begin, when db_ is set.
    Db& db = *db_;
    if (change.endStaleAt) {
        sqlite3_stmt* stale = db.endStale.Fresh();
        sqlite3_bind_int64(stale, 1, *change.endStaleAt);
        if (const int code = RunToEnd(stale); code != SQLITE_DONE) {
            return Failure(code);
        }
    }
    if (change.endRow) {
        sqlite3_stmt* end = db.endRow.Fresh();
        // The time binds ?1 and the id ?2. The held_until IS NULL condition leaves a row that has
        // already ended as it was.
        sqlite3_bind_int64(end, 1, change.endRow->second);
        sqlite3_bind_int64(end, 2, change.endRow->first);
        if (const int code = RunToEnd(end); code != SQLITE_DONE) {
            return Failure(code);
        }
    }
    if (!change.insert) {
        return {};
    }
    const HistoryEntry& entry = *change.insert;
    sqlite3_stmt* insert = db.insert.Fresh();
    BindText(insert, 1, entry.ip);
    BindText(insert, 2, entry.location);
    BindText(insert, 3, entry.province);
    BindText(insert, 4, entry.city);
    BindText(insert, 5, entry.host);
    BindText(insert, 6, entry.protocol);
    sqlite3_bind_int64(insert, 7, entry.shownAt);
    // Left unbound, ?8 stays NULL because Fresh cleared the bindings; NULL marks the row as still
    // held.
    if (entry.heldUntil) {
        sqlite3_bind_int64(insert, 8, *entry.heldUntil);
    }
    if (const int code = RunToEnd(insert); code != SQLITE_DONE) {
        return Failure(code);
    }
    *insertedId = sqlite3_last_insert_rowid(db.connection.db);
    ++rowsInTransaction_;
    // Example: with rowLimit_ 1000 and 1000 rows at Begin, the insert makes 1001, and one oldest
    // row is deleted. sqlite3_changes gives the number actually deleted, and that number is
    // subtracted.
    if (rowsInTransaction_ > rowLimit_) {
        sqlite3_stmt* prune = db.prune.Fresh();
        sqlite3_bind_int64(prune, 1, static_cast<std::int64_t>(rowsInTransaction_ - rowLimit_));
        if (const int code = RunToEnd(prune); code != SQLITE_DONE) {
            return Failure(code);
        }
        rowsInTransaction_ -= static_cast<std::size_t>(sqlite3_changes(db.connection.db));
    }
    return {};
}

HistoryWriter::Result HistoryWriter::Commit() {
    const int code = RunToEnd(db_->commit.Fresh());
    if (code != SQLITE_DONE) {
        return Failure(code);
    }
    rows_ = rowsInTransaction_;
    return {};
}

void HistoryWriter::Rollback() {
    // The autocommit flag is 0 only while a transaction is open; with no transaction open there is
    // nothing to roll back.
    if (db_ && sqlite3_get_autocommit(db_->connection.db) == 0) {
        RunToEnd(db_->rollback.Fresh());
    }
}

void HistoryWriter::CheckpointIfDue() {
    if (db_ && logFrames_ >= kCheckpointFrames) {
        // The count is zeroed first so it starts again. A PASSIVE checkpoint copies what it can
        // without waiting for readers or calling the busy handler.
        logFrames_ = 0;
        sqlite3_wal_checkpoint_v2(db_->connection.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
    }
}

}  // namespace tamsor::history
