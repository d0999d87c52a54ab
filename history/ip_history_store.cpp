#include "history/ip_history_store.h"

#include <sqlite3.h>

#include <QLoggingCategory>
#include <algorithm>
#include <chrono>

#include "history/history_file.h"

Q_LOGGING_CATEGORY(lcHistory, "tamsor.history", QtWarningMsg)

namespace tamsor::history {

namespace {

// Shared with the programs that read the history: change it only together
// with `user_version`.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS ip_history(
  id         INTEGER PRIMARY KEY,
  ip         TEXT    NOT NULL,
  location   TEXT    NOT NULL DEFAULT '',  -- the location text the report showed (UTF-8)
  province   TEXT    NOT NULL DEFAULT '',
  city       TEXT    NOT NULL DEFAULT '',
  host       TEXT    NOT NULL DEFAULT '',
  protocol   TEXT    NOT NULL DEFAULT '',  -- "PPTP", "L2TP" or "SSTP"
  shown_at   INTEGER NOT NULL,             -- Unix seconds (UTC) when the report showed it
  held_until INTEGER                       -- Unix seconds when the next connect or a
                                           -- disconnect ended it; NULL while still held
);
CREATE INDEX IF NOT EXISTS ip_history_shown_at ON ip_history(shown_at);
)sql";
constexpr int kSchemaVersion = 1;

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK) {
            qCWarning(lcHistory) << "prepare failed:" << sqlite3_errmsg(db);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Resets the statement for a new run, with its bindings cleared.
    sqlite3_stmt* Fresh() {
        if (stmt_ != nullptr) {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
        return stmt_;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text != nullptr
               ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
               : std::string();
}

// Runs a statement that returns no rows; true when it finished.
bool RunOnce(sqlite3_stmt* stmt) {
    return stmt != nullptr && sqlite3_step(stmt) == SQLITE_DONE;
}

}  // namespace

// Closes the connection after the statements (declared after it) are gone.
struct Connection {
    explicit Connection(sqlite3* handle) : db(handle) {}
    ~Connection() { sqlite3_close_v2(db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* db;
};

struct IpHistoryStore::Db {
    explicit Db(sqlite3* handle)
        : connection(handle),
          begin(handle, "BEGIN IMMEDIATE"),
          commit(handle, "COMMIT"),
          rollback(handle, "ROLLBACK"),
          endHeld(handle,
                  "UPDATE ip_history SET held_until = ?1 WHERE id = ?2 AND held_until IS NULL"),
          insert(handle,
                 "INSERT INTO ip_history(ip, location, province, city, host, protocol, shown_at)"
                 " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
          prune(handle,
                "DELETE FROM ip_history WHERE id IN"
                " (SELECT id FROM ip_history ORDER BY shown_at, id LIMIT ?1)"),
          seen(handle,
               "SELECT EXISTS(SELECT 1 FROM (SELECT ip FROM ip_history"
               " ORDER BY shown_at DESC, id DESC LIMIT ?2) WHERE ip = ?1)"
               " OR EXISTS(SELECT 1 FROM ip_history WHERE shown_at >= ?3 AND ip = ?1)"),
          newest(handle,
                 "SELECT id, ip, location, province, city, host, protocol, shown_at, held_until"
                 " FROM ip_history ORDER BY shown_at DESC, id DESC LIMIT ?1") {}

    sqlite3* Handle() const { return connection.db; }

    // Runs `change` inside one transaction; rolls back when it fails.
    template <class Change>
    bool Transaction(Change&& change) {
        if (!RunOnce(begin.Fresh())) {
            qCWarning(lcHistory) << "cannot begin:" << sqlite3_errmsg(Handle());
            return false;
        }
        if (change() && RunOnce(commit.Fresh())) {
            return true;
        }
        qCWarning(lcHistory) << "write failed:" << sqlite3_errmsg(Handle());
        RunOnce(rollback.Fresh());
        return false;
    }

    Connection connection;
    Statement begin, commit, rollback, endHeld, insert, prune, seen, newest;
    std::int64_t heldRow = 0;  // the row still held, 0 for none
    std::size_t rows = 0;
    bool persistent = false;
};

namespace {

bool Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        qCWarning(lcHistory) << "cannot run" << sql << ":" << (error != nullptr ? error : "");
        sqlite3_free(error);
        return false;
    }
    return true;
}

std::int64_t SingleNumber(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::int64_t value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        value = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return value;
}

// Opens `file` (":memory:" when empty) with the schema in place; null on failure.
sqlite3* OpenDatabase(const std::string& file) {
    const bool inMemory = file.empty();
    if (!inMemory && !PrepareHistoryFile(file)) {
        qCWarning(lcHistory) << "cannot create" << file.c_str();
        return nullptr;
    }
    sqlite3* db = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(inMemory ? ":memory:" : file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        qCWarning(lcHistory) << "cannot open" << file.c_str() << ":" << sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    // WAL: a commit is one append, readers never block the writer, and a crash
    // leaves the committed transactions. NORMAL syncs at checkpoints only: an
    // application crash loses nothing, a power cut at most the newest rows.
    const bool ready = (inMemory || Exec(db, "PRAGMA journal_mode=WAL")) &&
                       Exec(db, "PRAGMA synchronous=NORMAL") && Exec(db, kSchema);
    if (!ready) {
        sqlite3_close_v2(db);
        return nullptr;
    }
    if (SingleNumber(db, "PRAGMA user_version") < kSchemaVersion) {
        Exec(db, "PRAGMA user_version = 1");
    }
    return db;
}

}  // namespace

std::int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

IpHistoryStore::IpHistoryStore(std::string file, std::size_t rowLimit)
    : file_(std::move(file)), rowLimit_(rowLimit) {}

IpHistoryStore::~IpHistoryStore() = default;

void IpHistoryStore::Open(std::int64_t now) {
    if (db_) {
        return;
    }
    sqlite3* handle = OpenDatabase(file_);
    const bool persistent = handle != nullptr && !file_.empty();
    if (handle == nullptr) {
        handle = OpenDatabase({});
    }
    if (handle == nullptr) {
        return;
    }
    db_ = std::make_unique<Db>(handle);
    db_->persistent = persistent;
    // A row left held by a run that ended without a disconnect ends now.
    sqlite3_stmt* stale = nullptr;
    if (sqlite3_prepare_v2(handle, "UPDATE ip_history SET held_until = ?1 WHERE held_until IS NULL",
                           -1, &stale, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(stale, 1, now);
        RunOnce(stale);
    }
    sqlite3_finalize(stale);
    db_->rows = static_cast<std::size_t>(SingleNumber(handle, "SELECT COUNT(*) FROM ip_history"));
}

void IpHistoryStore::EnsureOpen() {
    Open(UnixNow());
}

bool IpHistoryStore::Persistent() {
    EnsureOpen();
    return db_ && db_->persistent;
}

bool IpHistoryStore::Record(const HistoryEntry& entry) {
    EnsureOpen();
    if (!db_) {
        return false;
    }
    Db& db = *db_;
    std::size_t pruned = 0;
    const bool written = db.Transaction([&] {
        if (db.heldRow != 0) {
            sqlite3_stmt* end = db.endHeld.Fresh();
            sqlite3_bind_int64(end, 1, entry.shownAt);
            sqlite3_bind_int64(end, 2, db.heldRow);
            if (!RunOnce(end)) {
                return false;
            }
        }
        sqlite3_stmt* insert = db.insert.Fresh();
        BindText(insert, 1, entry.ip);
        BindText(insert, 2, entry.location);
        BindText(insert, 3, entry.province);
        BindText(insert, 4, entry.city);
        BindText(insert, 5, entry.host);
        BindText(insert, 6, entry.protocol);
        sqlite3_bind_int64(insert, 7, entry.shownAt);
        if (!RunOnce(insert)) {
            return false;
        }
        if (db.rows + 1 > rowLimit_) {
            sqlite3_stmt* prune = db.prune.Fresh();
            sqlite3_bind_int64(prune, 1, static_cast<std::int64_t>(db.rows + 1 - rowLimit_));
            if (!RunOnce(prune)) {
                return false;
            }
            pruned = static_cast<std::size_t>(sqlite3_changes(db.Handle()));
        }
        return true;
    });
    if (written) {
        db.heldRow = sqlite3_last_insert_rowid(db.Handle());
        db.rows = db.rows + 1 - pruned;
    }
    return written;
}

bool IpHistoryStore::EndHeld(std::int64_t at) {
    if (!db_ || db_->heldRow == 0) {
        // Nothing was recorded in this run, so nothing is held.
        return true;
    }
    Db& db = *db_;
    const bool written = db.Transaction([&] {
        sqlite3_stmt* end = db.endHeld.Fresh();
        sqlite3_bind_int64(end, 1, at);
        sqlite3_bind_int64(end, 2, db.heldRow);
        return RunOnce(end);
    });
    if (written) {
        db.heldRow = 0;
    }
    return written;
}

bool IpHistoryStore::SeenRecently(const std::string& ip, std::size_t lastCount,
                                  std::int64_t since) {
    EnsureOpen();
    if (!db_) {
        return false;
    }
    sqlite3_stmt* seen = db_->seen.Fresh();
    if (seen == nullptr) {
        return false;
    }
    BindText(seen, 1, ip);
    sqlite3_bind_int64(seen, 2, static_cast<std::int64_t>(lastCount));
    sqlite3_bind_int64(seen, 3, since);
    const bool found = sqlite3_step(seen) == SQLITE_ROW && sqlite3_column_int(seen, 0) != 0;
    sqlite3_reset(seen);
    return found;
}

std::vector<HistoryEntry> IpHistoryStore::Newest(std::size_t limit) {
    EnsureOpen();
    std::vector<HistoryEntry> entries;
    if (!db_) {
        return entries;
    }
    sqlite3_stmt* newest = db_->newest.Fresh();
    if (newest == nullptr) {
        return entries;
    }
    sqlite3_bind_int64(newest, 1, static_cast<std::int64_t>(limit));
    entries.reserve(std::min(limit, db_->rows));
    while (sqlite3_step(newest) == SQLITE_ROW) {
        HistoryEntry& entry = entries.emplace_back();
        entry.id = sqlite3_column_int64(newest, 0);
        entry.ip = ColumnText(newest, 1);
        entry.location = ColumnText(newest, 2);
        entry.province = ColumnText(newest, 3);
        entry.city = ColumnText(newest, 4);
        entry.host = ColumnText(newest, 5);
        entry.protocol = ColumnText(newest, 6);
        entry.shownAt = sqlite3_column_int64(newest, 7);
        if (sqlite3_column_type(newest, 8) != SQLITE_NULL) {
            entry.heldUntil = sqlite3_column_int64(newest, 8);
        }
    }
    sqlite3_reset(newest);
    return entries;
}

std::size_t IpHistoryStore::RowCount() {
    EnsureOpen();
    return db_ ? db_->rows : 0;
}

}  // namespace tamsor::history
