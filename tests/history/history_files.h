#pragma once
// Rows and files for the history's tests: an address as the report shows it,
// and the file's rows as another program reads them.
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "history/history_entry.h"
#include "tests/support/wait.h"

namespace tamsor::history {

// Generous: what the tests wait for is a write or two, or a lock's end, on a
// loaded machine.
inline constexpr std::chrono::milliseconds kBound =
    std::chrono::seconds(30) * testing::kBoundStretch;

inline HistoryEntry Shown(const std::string& ip, std::int64_t at) {
    HistoryEntry entry;
    entry.ip = ip;
    entry.location = "广东省深圳市 电信";
    entry.province = "广东";
    entry.city = "深圳";
    entry.host = "gd1.lines.tamsor.example";
    entry.protocol = "L2TP";
    entry.shownAt = at;
    return entry;
}

// The file's rows in the order written (id), read-only as the command-line tool
// reads them; `integrity` gets the database's own verdict.
inline std::vector<HistoryEntry> RowsInFile(const std::string& file,
                                            std::string* integrity = nullptr) {
    sqlite3* db = nullptr;
    std::vector<HistoryEntry> rows;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, ip, shown_at, held_until FROM ip_history ORDER BY id",
                           -1, &stmt, nullptr);
        while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
            HistoryEntry& row = rows.emplace_back();
            row.id = sqlite3_column_int64(stmt, 0);
            row.ip = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            row.shownAt = sqlite3_column_int64(stmt, 2);
            if (sqlite3_column_type(stmt, 3) != SQLITE_NULL) {
                row.heldUntil = sqlite3_column_int64(stmt, 3);
            }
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
    return rows;
}

inline std::vector<std::string> IpsInFile(const std::string& file) {
    std::vector<std::string> ips;
    for (const HistoryEntry& row : RowsInFile(file)) {
        ips.push_back(row.ip);
    }
    return ips;
}

// The write lock of the file, held by a second connection until released.
class FileLock {
public:
    explicit FileLock(const std::string& file) {
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        locked_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~FileLock() { Release(); }
    bool Locked() const { return locked_; }
    void Release() {
        if (db_ != nullptr) {
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
    }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

}  // namespace tamsor::history
