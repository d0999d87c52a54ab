/*
 * Finds the history database and reads its newest rows into HistoryEntry values. HistoryPath
 * builds the file path from the environment. ReadHistory opens that path read-only, runs one
 * ordered, limited query and converts each row. The statement and database are released through
 * unique_ptr deleters on every return. A missing file or a missing table gives an empty list; any
 * other failure gives nullopt with a message in error.
 */
#include "tools/tamsorctl/history_reader.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace tamsorctl {

namespace {

// How long a read waits while the program writes.
constexpr int kBusyTimeoutMs = 2000;

// These deleters let the handle and the statement be released on each early return without
// explicit cleanup.
struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// A NULL column gives an empty string, because sqlite3_column_text returns null for it.
std::string TextColumn(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

}  // namespace

std::string HistoryPath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string base;
    // Only an absolute XDG_DATA_HOME is used: "/data" gives "/data/tamsor/ip-history.sqlite3",
    // while a relative or empty value falls back to HOME.
    if (dataHome != nullptr && dataHome[0] == '/') {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home == nullptr ? "" : home) + "/.local/share";
    }
    return base + "/tamsor/ip-history.sqlite3";
}

std::optional<std::vector<HistoryEntry>> ReadHistory(const std::string& path, int limit,
                                                     std::string* error) {
    struct stat info {};
    // Any stat failure, a missing file included, is taken as an empty history rather than an
    // error.
    if (::stat(path.c_str(), &info) != 0) {
        return std::vector<HistoryEntry>{};
    }
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // The handle is owned before the result is checked, because sqlite3_open_v2 can return a
    // handle even when it fails, and that handle carries the error message read next.
    const std::unique_ptr<sqlite3, CloseDatabase> db(raw);
    if (opened != SQLITE_OK) {
        *error = "cannot open " + path + ": " + (raw ? sqlite3_errmsg(raw) : "out of memory");
        return std::nullopt;
    }
    // A read waits up to 2 s on a writer's lock instead of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    sqlite3_stmt* rawStatement = nullptr;
    // When rows share a shown_at, id DESC puts the later insert first, so the order is fixed.
    const char* query =
        "SELECT ip, location, province, city, host, protocol, shown_at, held_until "
        "FROM ip_history ORDER BY shown_at DESC, id DESC LIMIT ?1";
    if (sqlite3_prepare_v2(db.get(), query, -1, &rawStatement, nullptr) != SQLITE_OK) {
        // rfind at position 0 tests whether the message starts with the text, so only a missing
        // table counts as an empty history.
        const std::string message = sqlite3_errmsg(db.get());
        // The program has not written its first entry yet.
        if (message.rfind("no such table", 0) == 0) {
            return std::vector<HistoryEntry>{};
        }
        *error = "cannot read " + path + ": " + message;
        return std::nullopt;
    }
    const std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement(rawStatement);
    sqlite3_bind_int(statement.get(), 1, limit);
    std::vector<HistoryEntry> entries;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        HistoryEntry entry;
        entry.ip = TextColumn(statement.get(), 0);
        entry.location = TextColumn(statement.get(), 1);
        entry.province = TextColumn(statement.get(), 2);
        entry.city = TextColumn(statement.get(), 3);
        entry.host = TextColumn(statement.get(), 4);
        entry.protocol = TextColumn(statement.get(), 5);
        entry.shownAt = sqlite3_column_int64(statement.get(), 6);
        // heldUntil stays empty for a NULL held_until, where sqlite3_column_int64 alone would give
        // 0.
        if (sqlite3_column_type(statement.get(), 7) != SQLITE_NULL) {
            entry.heldUntil = sqlite3_column_int64(statement.get(), 7);
        }
        entries.push_back(std::move(entry));
    }
    // The loop ends on the first result that is not a row. Anything but SQLITE_DONE, such as
    // SQLITE_BUSY after the timeout, throws away the rows read so far.
    if (step != SQLITE_DONE) {
        *error = "cannot read " + path + ": " + sqlite3_errmsg(db.get());
        return std::nullopt;
    }
    return entries;
}

}  // namespace tamsorctl
