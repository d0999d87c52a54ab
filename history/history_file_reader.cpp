/*
 * Reads the history file that the writer made, through one SQLite connection opened on first use
 * and two statements prepared with it. Seen and Newest each call EnsureOpen, take their statement
 * through Fresh, bind, step, and reset it afterwards. When a statement could not be prepared, the
 * connection is closed so that the next call opens the file anew. Every failure comes back as an
 * SqlOutcome from Classify, and a code that Classify would take for Ok is turned into Failed so
 * that no failure reads as success.
 */
#include "history/history_file_reader.h"

namespace tamsor::history {

namespace {

// Long enough for the moments a reader of a WAL file waits on the writer (a
// log being reset), far too short to feel.
constexpr int kReadBusyTimeoutMs = 50;

}  // namespace

struct HistoryFileReader::Db {
    // seen holds when the ip is among the newest ?2 rows (by shown_at, then id) or in any row
    // shown at or after ?3; with ?2 = 5 and ?3 = 1000, an ip counts when it is in the last five
    // rows or in any row from 1000 on.
    explicit Db(sqlite3* handle)
        : connection(handle),
          seen(handle,
               "SELECT EXISTS(SELECT 1 FROM (SELECT ip FROM ip_history"
               " ORDER BY shown_at DESC, id DESC LIMIT ?2) WHERE ip = ?1)"
               " OR EXISTS(SELECT 1 FROM ip_history WHERE shown_at >= ?3 AND ip = ?1)"),
          newest(handle,
                 "SELECT id, ip, location, province, city, host, protocol, shown_at, held_until"
                 " FROM ip_history ORDER BY shown_at DESC, id DESC LIMIT ?1") {}

    // Declared before the statements, so the language destroys it after them; keep this order.
    Connection connection;
    Statement seen, newest;
};

HistoryFileReader::HistoryFileReader(std::string file) : file_(std::move(file)) {}

HistoryFileReader::~HistoryFileReader() = default;

void HistoryFileReader::Close() {
    // Dropping db_ drops the connection and both statements; the next call reopens through
    // EnsureOpen.
    db_.reset();
}

SqlOutcome HistoryFileReader::EnsureOpen() {
    if (db_) {
        return SqlOutcome::Ok;
    }
    sqlite3* handle = nullptr;
    // Never creates the file: the writer has made it, with its schema.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(file_.c_str(), &handle, flags, nullptr);
    if (code != SQLITE_OK) {
        // sqlite3_open_v2 may return a handle even when it fails, and that handle must still be
        // closed.
        sqlite3_close_v2(handle);
        return Classify(code) == SqlOutcome::Ok ? SqlOutcome::Failed : Classify(code);
    }
    sqlite3_busy_timeout(handle, kReadBusyTimeoutMs);
    db_ = std::make_unique<Db>(handle);
    return SqlOutcome::Ok;
}

SqlOutcome HistoryFileReader::Seen(const std::string& ip, std::size_t lastCount, std::int64_t since,
                                   bool* seen) {
    *seen = false;
    if (const SqlOutcome opened = EnsureOpen(); opened != SqlOutcome::Ok) {
        return opened;
    }
    sqlite3_stmt* stmt = db_->seen.Fresh();
    if (stmt == nullptr) {
        // Not prepared: the file was not readable when it opened; look again next time.
        const SqlOutcome outcome = Classify(sqlite3_errcode(db_->connection.db));
        Close();
        return outcome == SqlOutcome::Ok ? SqlOutcome::Failed : outcome;
    }
    BindText(stmt, 1, ip);
    sqlite3_bind_int64(stmt, 2, static_cast<std::int64_t>(lastCount));
    sqlite3_bind_int64(stmt, 3, since);
    const int code = sqlite3_step(stmt);
    // The EXISTS query yields exactly one row, so SQLITE_DONE here counts as a failure.
    if (code == SQLITE_ROW) {
        *seen = sqlite3_column_int(stmt, 0) != 0;
    }
    sqlite3_reset(stmt);
    return code == SQLITE_ROW ? SqlOutcome::Ok : Classify(code);
}

SqlOutcome HistoryFileReader::Newest(std::size_t limit, std::vector<HistoryEntry>* entries) {
    if (const SqlOutcome opened = EnsureOpen(); opened != SqlOutcome::Ok) {
        return opened;
    }
    sqlite3_stmt* stmt = db_->newest.Fresh();
    if (stmt == nullptr) {
        const SqlOutcome outcome = Classify(sqlite3_errcode(db_->connection.db));
        Close();
        return outcome == SqlOutcome::Ok ? SqlOutcome::Failed : outcome;
    }
    sqlite3_bind_int64(stmt, 1, static_cast<std::int64_t>(limit));
    // Rows are appended after whatever the caller already holds; only they are removed on failure.
    const std::size_t before = entries->size();
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(stmt)) == SQLITE_ROW) {
        HistoryEntry& entry = entries->emplace_back();
        entry.id = sqlite3_column_int64(stmt, 0);
        entry.ip = ColumnText(stmt, 1);
        entry.location = ColumnText(stmt, 2);
        entry.province = ColumnText(stmt, 3);
        entry.city = ColumnText(stmt, 4);
        entry.host = ColumnText(stmt, 5);
        entry.protocol = ColumnText(stmt, 6);
        entry.shownAt = sqlite3_column_int64(stmt, 7);
        // A NULL held_until leaves the optional empty, which marks the address as still held.
        if (sqlite3_column_type(stmt, 8) != SQLITE_NULL) {
            entry.heldUntil = sqlite3_column_int64(stmt, 8);
        }
    }
    sqlite3_reset(stmt);
    if (code != SQLITE_DONE) {
        // All or nothing: a half list would look like lost rows.
        entries->resize(before);
        return Classify(code) == SqlOutcome::Ok ? SqlOutcome::Failed : Classify(code);
    }
    return SqlOutcome::Ok;
}

}  // namespace tamsor::history
