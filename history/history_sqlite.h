#pragma once
// Small pieces over the SQLite C interface shared by the history's writer and
// reader: prepared statements, text columns and what a result code means here.
#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace tamsor::history {

// Shared with the programs that read the history: change it only together
// with `user_version`.
extern const char* const kHistorySchema;
inline constexpr int kHistorySchemaVersion = 1;

// A result code as the history acts on it.
enum class SqlOutcome {
    Ok,
    Busy,     // another connection holds a lock: try again later
    Corrupt,  // the file is damaged or not a database: move it aside
    Failed,   // anything else (full disk, read error, no permission)
};
SqlOutcome Classify(int code);

class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Resets the statement for a new run, with its bindings cleared; null when
    // it could not be prepared.
    sqlite3_stmt* Fresh();

private:
    sqlite3_stmt* stmt_ = nullptr;
};

void BindText(sqlite3_stmt* stmt, int index, const std::string& text);
std::string ColumnText(sqlite3_stmt* stmt, int column);

// Steps a statement that returns no rows to its end; the result code
// (SQLITE_DONE on success, SQLITE_ERROR for a statement that was not prepared).
int RunToEnd(sqlite3_stmt* stmt);

// Runs SQL text without results; the result code.
int Exec(sqlite3* db, const char* sql);

// Closes the connection after the statements declared after it are gone.
struct Connection {
    explicit Connection(sqlite3* handle) : db(handle) {}
    ~Connection() { sqlite3_close_v2(db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* db;
};

}  // namespace tamsor::history
