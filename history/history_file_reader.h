#pragma once
// Reads of the history file for the thread that shows it. A lock held by
// another program never makes a read wait more than a moment: a read that
// cannot run says so, and the caller goes on with what it has in memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "history/history_entry.h"
#include "history/history_sqlite.h"

namespace tamsor::history {

class HistoryFileReader {
public:
    explicit HistoryFileReader(std::string file);
    ~HistoryFileReader();
    HistoryFileReader(const HistoryFileReader&) = delete;
    HistoryFileReader& operator=(const HistoryFileReader&) = delete;

    // Whether `ip` is among the `lastCount` newest rows or was shown at or after
    // `since`; the file opens at the first read.
    SqlOutcome Seen(const std::string& ip, std::size_t lastCount, std::int64_t since, bool* seen);
    // The newest rows, newest first, appended to `entries`.
    SqlOutcome Newest(std::size_t limit, std::vector<HistoryEntry>* entries);
    // Lets go of the file (it was moved aside); the next read opens the new one.
    void Close();

private:
    struct Db;
    SqlOutcome EnsureOpen();

    std::string file_;
    std::unique_ptr<Db> db_;
};

}  // namespace tamsor::history
