/*
 * Wraps the SQLite calls that the history uses: the table schema, a mapping from result codes to
 * the outcomes the store acts on, a reusable prepared-statement holder, text binding and reading,
 * and helpers that run a statement or SQL text to completion.
 */
#include "history/history_sqlite.h"

namespace tamsor::history {

const char* const kHistorySchema = R"sql(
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

SqlOutcome Classify(int code) {
    // Masks an extended result code down to its primary code, so a code such as
    // SQLITE_BUSY_SNAPSHOT counts as Busy. ROW and DONE count as Ok because callers pass step
    // results here too.
    switch (code & 0xFF) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return SqlOutcome::Ok;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return SqlOutcome::Busy;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return SqlOutcome::Corrupt;
        default:
            return SqlOutcome::Failed;
    }
}

Statement::Statement(sqlite3* db, const char* sql) {
    // The persistent flag marks the statement as one kept and reused many times. A null stmt_
    // marks a failed prepare: Fresh then returns null, and RunToEnd reports SQLITE_ERROR.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
        stmt_ = nullptr;
    }
}

sqlite3_stmt* Statement::Fresh() {
    if (stmt_ != nullptr) {
        // Reset lets a finished or half-stepped statement run again. Clearing the bindings makes
        // any parameter left unbound run as NULL.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    return stmt_;
}

void BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the binding outlives `text`; the explicit
    // length binds embedded zero bytes as well.
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    // The text is fetched before the byte count, so the count is that of the text returned. A NULL
    // column gives an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text != nullptr
               ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
               : std::string();
}

int RunToEnd(sqlite3_stmt* stmt) {
    if (stmt == nullptr) {
        return SQLITE_ERROR;
    }
    int code = SQLITE_ROW;
    // Steps past any rows; the loop stops on SQLITE_DONE or on the first error code.
    while ((code = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    // The reset ends the statement's run, so it no longer holds a read or write on the database.
    sqlite3_reset(stmt);
    return code;
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

}  // namespace tamsor::history
