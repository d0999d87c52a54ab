#pragma once
// The IP history database: every address the public-IP report showed, with the
// line and protocol it came through and how long it was held.
//
// One SQLite file in WAL mode; each change is one transaction, so a crash leaves
// every committed row and never a half-written one. The store keeps at most
// `rowLimit` rows and drops the oldest in the transaction that goes over. Only
// this store writes the file; other programs may read it at the same time.
// Not thread-safe: the program uses it from the window thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/history_entry.h"

namespace tamsor::history {

inline constexpr std::size_t kDefaultRowLimit = 100000;

// Now, in Unix seconds: the history's time.
std::int64_t UnixNow();

class IpHistoryStore {
public:
    // `file` empty: an in-memory history that lasts as long as the store. The
    // file is opened at the first use, so a program that never shows an address
    // never touches it.
    explicit IpHistoryStore(std::string file, std::size_t rowLimit = kDefaultRowLimit);
    ~IpHistoryStore();
    IpHistoryStore(const IpHistoryStore&) = delete;
    IpHistoryStore& operator=(const IpHistoryStore&) = delete;

    // Opens (or creates) the database. A file that cannot be opened leaves the
    // store in memory for this run, so the new-IP check still works. Rows a
    // previous run left held are ended now: that run is over.
    void Open(std::int64_t now);
    // True when the rows go to the file (false: in memory).
    bool Persistent();

    // Ends the address still held at entry.shownAt and adds the entry, in one
    // transaction. False when it could not be written.
    bool Record(const HistoryEntry& entry);
    // Ends the address still held, at `at` (a disconnect, or a new connect).
    bool EndHeld(std::int64_t at);

    // Whether `ip` is among the `lastCount` newest rows or was shown at or
    // after `since`.
    bool SeenRecently(const std::string& ip, std::size_t lastCount, std::int64_t since);
    // The rows, newest first; at most `limit`.
    std::vector<HistoryEntry> Newest(std::size_t limit = kDefaultRowLimit);
    std::size_t RowCount();

private:
    struct Db;
    void EnsureOpen();

    std::string file_;
    std::size_t rowLimit_;
    std::unique_ptr<Db> db_;
};

}  // namespace tamsor::history
