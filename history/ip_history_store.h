#pragma once
// The IP history database: every address the public-IP report showed, with the
// line and protocol it came through and how long it was held.
//
// One SQLite file in WAL mode; each change is one transaction, so a crash leaves
// every committed row and never a half-written one. The store keeps at most
// `rowLimit` rows and drops the oldest in the transaction that goes over. Only
// this store writes the file; other programs may read it at the same time.
//
// The caller never waits for the file. Changes are queued and written, in
// order, by the store's own worker thread; reads see the queued rows as if
// they were written. A write that finds the file locked by another program, or
// that fails, stays queued and is tried again; a damaged file is renamed and a
// new one started. Each such fault goes to the owner's reporter. A file that
// cannot be opened at all keeps the history in memory for the run.
//
// The calls may come from any thread; the program makes them on the window thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "history/history_entry.h"
#include "history/history_fault.h"

namespace tamsor::history {

class HistoryFileReader;
class HistoryWriter;
struct WriteResult;

inline constexpr std::size_t kDefaultRowLimit = 100000;
// How long one write waits for another program's lock before it is reported
// and tried again.
inline constexpr std::chrono::milliseconds kLockWait{2000};
// How long the end of the program waits for queued rows to be written.
inline constexpr std::chrono::milliseconds kFlushAtEnd{2000};

// Now, in Unix seconds: the history's time.
std::int64_t UnixNow();

struct HistoryStoreOptions {
    // Told of each fault as it starts (a lock that lasts is told once, not at
    // every try), on the store's worker thread.
    std::function<void(const HistoryFault&)> report;
    std::chrono::milliseconds lockWait = kLockWait;
    std::chrono::milliseconds flushAtEnd = kFlushAtEnd;
};

class IpHistoryStore {
public:
    using Options = HistoryStoreOptions;

    // `file` empty: an in-memory history that lasts as long as the store. The
    // file is opened at the first use, so a program that never shows an address
    // never touches it.
    explicit IpHistoryStore(std::string file, std::size_t rowLimit = kDefaultRowLimit,
                            Options options = {});
    // Waits up to `flushAtEnd` for the queued rows, then stops the worker.
    ~IpHistoryStore();
    IpHistoryStore(const IpHistoryStore&) = delete;
    IpHistoryStore& operator=(const IpHistoryStore&) = delete;

    // Starts opening the file (in the background). Rows a previous run left held
    // are ended at `now`: that run is over.
    void Open(std::int64_t now);
    // True when the rows go to the file (false while it is being opened, and
    // for the run once the history is kept in memory).
    bool Persistent();

    // Ends the address still held at entry.shownAt and adds the entry.
    void Record(const HistoryEntry& entry);
    // Ends the address still held, at `at` (a disconnect, or a new connect).
    void EndHeld(std::int64_t at);

    // Whether `ip` is among the `lastCount` newest rows or was shown at or
    // after `since`.
    bool SeenRecently(const std::string& ip, std::size_t lastCount, std::int64_t since);
    // The rows, newest first; at most `limit`. Rows not yet in the file have id 0.
    std::vector<HistoryEntry> Newest(std::size_t limit = kDefaultRowLimit);
    std::size_t RowCount();

    // Waits until every queued change is in the file, at most `bound`. False
    // when some are not (the file is locked or failing, or the history is kept
    // in memory).
    bool WaitWritten(std::chrono::milliseconds bound);

private:
    // Recovering: a damaged file is being moved aside; nothing reads the path.
    enum class State { NotOpened, Opening, Ready, Recovering, InMemory };
    using RowEnd = std::pair<std::int64_t, std::int64_t>;  // {row id, held until}

    void EnsureOpen();
    void EndHeldLocked(std::int64_t at);
    bool NothingQueuedLocked() const;
    void TrimInMemoryLocked();
    bool FileReadableLocked() const;
    // A read of the file failed; a damaged file is checked by the worker.
    void ReadFailedLocked(bool damaged);

    // The worker's side.
    void Work(std::stop_token stop);
    WriteResult WriteNext(HistoryWriter& writer, std::stop_token stop);
    void MakeReady(const HistoryWriter& writer);
    bool MoveAsideAndStartAgain(HistoryWriter& writer, const std::string& why);
    void KeepInMemory(HistoryFault fault);
    void Report(HistoryFault fault);

    const std::string file_;
    const std::size_t rowLimit_;
    const Options options_;

    std::mutex mutex_;
    std::condition_variable_any wake_;  // the worker: a change queued, or a check asked
    std::condition_variable written_;   // WaitWritten: a change written, or the state changed
    State state_ = State::NotOpened;
    // Changes not yet in the file, in the order they are written.
    std::optional<std::int64_t> endStaleAt_;  // rows an earlier run left held
    std::optional<RowEnd> endWritten_;        // a written row ended since
    std::deque<HistoryEntry> queued_;         // rows, oldest first
    std::int64_t heldRow_ = 0;                // the written row still held, 0 for none
    std::size_t fileRows_ = 0;
    bool checkAsked_ = false;  // a read found the file damaged
    std::unique_ptr<HistoryFileReader> reader_;
    // Declared last: the worker stops before the state it uses goes.
    std::jthread worker_;
};

}  // namespace tamsor::history
