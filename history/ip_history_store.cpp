/*
 * Keeps the address history of a run and writes it to a file through a worker thread, while
 * callers on other threads record and read. Callers append entries to a queue and mark held rows
 * as ended, all under one mutex. The worker starts at the first Open, opens the file with a
 * HistoryWriter, and then moves one change at a time into a transaction, dropping a row from the
 * queue only when its commit succeeds. Reads merge the queued rows with rows read from the file
 * through a HistoryFileReader, showing pending ends as they will be written. Faults move the store
 * to Recovering, InMemory or back to Ready, and each fault is reported through the options'
 * callback.
 */
#include "history/ip_history_store.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "history/history_file.h"
#include "history/history_file_reader.h"
#include "history/history_writer.h"

Q_LOGGING_CATEGORY(lcHistory, "tamsor.history", QtWarningMsg)

namespace tamsor::history {

namespace {

// After a lock wait that ran out: a short pause, so that a lock that never
// calls the wait (another program's log being reset) does not spin the worker.
constexpr auto kPauseAfterLock = std::chrono::milliseconds(100);
// After another failure: a pause that doubles up to the longest.
constexpr auto kFirstPause = std::chrono::milliseconds(500);
constexpr auto kLongestPause = std::chrono::seconds(30);

// Names each fault kind for the log line; any kind not listed, such as WriteFailed, gets the
// write-failed text.
const char* KindName(HistoryFault::Kind kind) {
    switch (kind) {
        case HistoryFault::Kind::CannotOpen:
            return "cannot open; kept in memory for this run";
        case HistoryFault::Kind::Corrupt:
            return "damaged";
        case HistoryFault::Kind::Locked:
            return "locked by another program; rows wait";
        default:
            return "write failed; rows wait";
    }
}

}  // namespace

std::int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

IpHistoryStore::IpHistoryStore(std::string file, std::size_t rowLimit, Options options)
    : file_(std::move(file)), rowLimit_(rowLimit), options_(std::move(options)) {}

// Gives the worker up to flushAtEnd to write what is queued, and warns only if a file-backed store
// still has work left. The stop request then ends the worker's waits, and join waits for it to
// return.
IpHistoryStore::~IpHistoryStore() {
    if (!worker_.joinable()) {
        return;
    }
    if (!WaitWritten(options_.flushAtEnd)) {
        std::lock_guard lock(mutex_);
        if (state_ != State::InMemory && !NothingQueuedLocked()) {
            qCWarning(lcHistory) << "ending with" << queued_.size() << "addresses not written to"
                                 << file_.c_str();
        }
    }
    worker_.request_stop();
    worker_.join();
}

void IpHistoryStore::Open(std::int64_t now) {
    std::lock_guard lock(mutex_);
    // Only the first call starts anything; later calls, including every EnsureOpen, return here.
    if (state_ != State::NotOpened) {
        return;
    }
    // With no file name, the history lives only in the queue, which is trimmed to the row limit,
    // and no worker starts.
    if (file_.empty()) {
        state_ = State::InMemory;
        return;
    }
    state_ = State::Opening;
    // Rows left held by an earlier run end at this opening time, in the worker's first
    // transaction.
    endStaleAt_ = now;
    // Reads of the rows already there need not wait for the worker's checks.
    reader_ = std::make_unique<HistoryFileReader>(file_);
    // The jthread passes its stop token to Work; the destructor's request_stop is what ends the
    // thread.
    worker_ = std::jthread([this](std::stop_token stop) { Work(std::move(stop)); });
}

void IpHistoryStore::EnsureOpen() {
    Open(UnixNow());
}

bool IpHistoryStore::Persistent() {
    EnsureOpen();
    std::lock_guard lock(mutex_);
    return state_ == State::Ready;
}

// The held row is either the newest queued row, which is ended in place before it is written, or
// the last written row (heldRow_), whose end is queued as endWritten_ for the worker. A queued row
// that has already ended keeps its first end.
void IpHistoryStore::EndHeldLocked(std::int64_t at) {
    if (!queued_.empty()) {
        if (!queued_.back().heldUntil) {
            queued_.back().heldUntil = at;
        }
    } else if (heldRow_ != 0) {
        endWritten_ = RowEnd{heldRow_, at};
        heldRow_ = 0;
    }
}

bool IpHistoryStore::NothingQueuedLocked() const {
    // Nothing for the worker to do: no rows to insert, no stale end and no single-row end.
    return queued_.empty() && !endStaleAt_ && !endWritten_;
}

void IpHistoryStore::TrimInMemoryLocked() {
    // Only in memory is the queue the whole history, so only then is it cut to the limit, oldest
    // first. With a file, queued rows wait for the worker however many there are.
    while (state_ == State::InMemory && queued_.size() > rowLimit_) {
        queued_.pop_front();
    }
}

void IpHistoryStore::Record(const HistoryEntry& entry) {
    EnsureOpen();
    std::lock_guard lock(mutex_);
    EndHeldLocked(entry.shownAt);
    // The copy's id and end are cleared: a queued row has no file id yet, and it stays held until
    // the next Record or EndHeld ends it.
    HistoryEntry& queued = queued_.emplace_back(entry);
    queued.id = 0;
    queued.heldUntil.reset();
    TrimInMemoryLocked();
    // Wakes the worker waiting in WriteNext.
    wake_.notify_all();
}

void IpHistoryStore::EndHeld(std::int64_t at) {
    // Nothing recorded in this run means nothing held: the file stays unopened.
    std::lock_guard lock(mutex_);
    EndHeldLocked(at);
    wake_.notify_all();
}

bool IpHistoryStore::FileReadableLocked() const {
    // The file is also read while Opening, using the reader made in Open. In Recovering and
    // InMemory the reader is gone.
    return reader_ && (state_ == State::Opening || state_ == State::Ready);
}

void IpHistoryStore::ReadFailedLocked(bool damaged) {
    if (state_ != State::Ready) {
        // Not made or not checked yet: the worker's opening tells what is wrong.
        return;
    }
    qCWarning(lcHistory) << "cannot read" << file_.c_str()
                         << (damaged ? "(damaged)" : "(locked or failing)");
    // A damaged read asks the worker to run the integrity check again. A locked or failing read
    // only logs, and the caller keeps what the queue gave.
    if (damaged) {
        checkAsked_ = true;
        wake_.notify_all();
    }
}

bool IpHistoryStore::SeenRecently(const std::string& ip, std::size_t lastCount,
                                  std::int64_t since) {
    EnsureOpen();
    std::lock_guard lock(mutex_);
    std::size_t newer = 0;
    // Walks the queue newest first; `newer` counts the rows above each one. A match counts if the
    // row is among the lastCount newest or was shown at or after `since`.
    for (auto row = queued_.rbegin(); row != queued_.rend(); ++row, ++newer) {
        if (row->ip == ip && (newer < lastCount || row->shownAt >= since)) {
            return true;
        }
    }
    if (!FileReadableLocked()) {
        return false;
    }
    bool seen = false;
    // Queued rows are the newest, so the file covers only what is left of lastCount. Example:
    // lastCount 5 with 2 queued rows asks the file for its 3 newest; the `since` test still
    // applies to every file row.
    const std::size_t fromFile = lastCount > newer ? lastCount - newer : 0;
    // The read runs under mutex_, as does the worker's commit together with its queue step, so
    // each row is found either queued or in the file.
    const SqlOutcome read = reader_->Seen(ip, fromFile, since, &seen);
    if (read != SqlOutcome::Ok) {
        ReadFailedLocked(read == SqlOutcome::Corrupt);
    }
    return seen;
}

std::vector<HistoryEntry> IpHistoryStore::Newest(std::size_t limit) {
    EnsureOpen();
    std::lock_guard lock(mutex_);
    // The file keeps no more than the bound, and the queued rows go into it.
    limit = std::min(limit, rowLimit_);
    std::vector<HistoryEntry> entries;
    entries.reserve(std::min(limit, queued_.size() + fileRows_));
    // Queued rows are newer than any row in the file, so they come first, newest first.
    for (auto row = queued_.rbegin(); row != queued_.rend() && entries.size() < limit; ++row) {
        entries.push_back(*row);
    }
    if (!FileReadableLocked() || entries.size() >= limit) {
        return entries;
    }
    const std::size_t queued = entries.size();
    // The file fills only what the queue left, appended after the queued rows.
    const SqlOutcome read = reader_->Newest(limit - queued, &entries);
    if (read != SqlOutcome::Ok) {
        ReadFailedLocked(read == SqlOutcome::Corrupt);
        return entries;
    }
    // The ends not yet written show as they will be.
    for (auto row = entries.begin() + static_cast<std::ptrdiff_t>(queued); row != entries.end();
         ++row) {
        if (row->heldUntil) {
            continue;
        }
        // Only a row read from the file can carry endWritten_'s id. Any other file row that is
        // still held shows the stale end while that end is pending.
        if (endWritten_ && endWritten_->first == row->id) {
            row->heldUntil = endWritten_->second;
        } else if (endStaleAt_) {
            row->heldUntil = *endStaleAt_;
        }
    }
    return entries;
}

std::size_t IpHistoryStore::RowCount() {
    EnsureOpen();
    std::lock_guard lock(mutex_);
    // Only Ready counts file rows. The sum is capped because each write prunes the file to the
    // limit.
    return std::min(rowLimit_, queued_.size() + (state_ == State::Ready ? fileRows_ : 0));
}

// Settled when there is no file to wait for, or when the file is Ready with nothing queued and no
// check pending. Returns true only if settled with the store not in memory: NotOpened returns
// true, while InMemory returns false because its rows are never written.
bool IpHistoryStore::WaitWritten(std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    const auto settled = [this] {
        return state_ == State::NotOpened || state_ == State::InMemory ||
               (state_ == State::Ready && NothingQueuedLocked() && !checkAsked_);
    };
    written_.wait_for(lock, bound, settled);
    return settled() && state_ != State::InMemory;
}

void IpHistoryStore::Report(HistoryFault fault) {
    // Every fault names the store's file, whatever the caller set.
    fault.file = file_;
    qCWarning(lcHistory).nospace()
        << file_.c_str() << ": " << KindName(fault.kind) << " (" << fault.detail.c_str() << ")"
        << (fault.movedTo.empty() ? "" : "; now ") << fault.movedTo.c_str();
    if (options_.report) {
        options_.report(fault);
    }
}

// A fresh reader is made because a move-aside dropped the old one; the notify lets WaitWritten see
// Ready.
void IpHistoryStore::MakeReady(const HistoryWriter& writer) {
    std::lock_guard lock(mutex_);
    state_ = State::Ready;
    fileRows_ = writer.Rows();
    reader_ = std::make_unique<HistoryFileReader>(file_);
    written_.notify_all();
}

void IpHistoryStore::KeepInMemory(HistoryFault fault) {
    // Told before anyone waiting for the rows learns that they stay in memory.
    Report(std::move(fault));
    {
        std::lock_guard lock(mutex_);
        // Pending ends and the held row refer to file rows that no longer count. The queue keeps
        // its rows, trimmed to the limit.
        state_ = State::InMemory;
        reader_.reset();
        endStaleAt_.reset();
        endWritten_.reset();
        heldRow_ = 0;
        checkAsked_ = false;
        TrimInMemoryLocked();
        written_.notify_all();
    }
}

bool IpHistoryStore::MoveAsideAndStartAgain(HistoryWriter& writer, const std::string& why) {
    {
        // What refers to rows of the damaged file goes with it. The reader lets
        // go first: a connection closed after the rename could remove the new
        // file's log, which has the same name.
        std::lock_guard lock(mutex_);
        state_ = State::Recovering;
        reader_.reset();
        endStaleAt_.reset();
        endWritten_.reset();
        heldRow_ = 0;
        fileRows_ = 0;
        checkAsked_ = false;
    }
    writer.Close();
    int number = 0;
    // MoveAside returns the new name, or an empty string on failure with the errno left in
    // `number`; on failure the store stays in memory.
    const std::string aside = MoveAside(file_, UnixNow(), &number);
    if (aside.empty()) {
        KeepInMemory({HistoryFault::Kind::Corrupt,
                      CauseOfErrno(number),
                      {},
                      {},
                      why + "; cannot rename it: " + std::strerror(number)});
        return false;
    }
    // Open on the same path starts a new file. If it fails, the damage is reported with where the
    // old file went, and then the open failure is reported.
    const HistoryWriter::Result opened = writer.Open();
    if (!opened.Ok()) {
        Report({HistoryFault::Kind::Corrupt, HistoryFault::Cause::Unknown, {}, aside, why});
        KeepInMemory({HistoryFault::Kind::CannotOpen, opened.cause, {}, {}, opened.message});
        return false;
    }
    // The damage is reported only after the new file opened, with the old file's new name as
    // movedTo.
    Report({HistoryFault::Kind::Corrupt, HistoryFault::Cause::Unknown, {}, aside, why});
    MakeReady(writer);
    return true;
}

WriteResult IpHistoryStore::WriteNext(HistoryWriter& writer, std::stop_token stop) {
    HistoryWriter::Change change;
    bool check = false;
    {
        std::unique_lock lock(mutex_);
        // Sleeps until there is work, a check is asked for, or a stop is requested. The change is
        // copied out so the write runs without mutex_, leaving callers free while the worker waits
        // for a lock.
        wake_.wait(lock, stop, [this] { return !NothingQueuedLocked() || checkAsked_; });
        if (stop.stop_requested()) {
            return {};
        }
        // Taking the request clears it, so one request runs one check.
        check = std::exchange(checkAsked_, false);
        change.endStaleAt = endStaleAt_;
        change.endRow = endWritten_;
        if (!queued_.empty()) {
            // Each transaction carries only the oldest queued row, together with whatever ends are
            // pending.
            change.insert = queued_.front();
        }
    }
    HistoryWriter::Result result = check ? writer.Check() : HistoryWriter::Result{};
    // A check with nothing queued ends here with the check's result.
    if (!result.Ok() || (!change.endStaleAt && !change.endRow && !change.insert)) {
        return result;
    }
    std::int64_t id = 0;
    result = writer.Begin();
    if (result.Ok()) {
        result = writer.Apply(change, &id);
    }
    if (result.Ok()) {
        // The commit and the queue's step happen together for the readers, so
        // no read sees a row twice or not at all.
        std::lock_guard lock(mutex_);
        result = writer.Commit();
        if (result.Ok()) {
            // Each pending value is cleared only when this change carried it.
            if (change.endStaleAt) {
                endStaleAt_.reset();
            }
            if (change.endRow) {
                endWritten_.reset();
            }
            if (change.insert) {
                const HistoryEntry written = std::move(queued_.front());
                queued_.pop_front();
                // An end that came while the row was being written follows it.
                if (!change.insert->heldUntil && written.heldUntil) {
                    // Example: row 17 was written held, and an EndHeld at time 1000 set the queued
                    // copy's end during the write; the end is now queued as {17, 1000}.
                    endWritten_ = RowEnd{id, *written.heldUntil};
                } else if (!written.heldUntil) {
                    // The row was written held and is still held; its id lets the next EndHeld end
                    // it in the file.
                    heldRow_ = id;
                }
            }
            fileRows_ = writer.Rows();
            written_.notify_all();
        }
    }
    if (result.Ok()) {
        // The checkpoint runs only after a commit and outside mutex_, so readers never wait on it.
        writer.CheckpointIfDue();
    } else {
        // After any failure, Rollback ends only an open transaction. The queue is untouched, so
        // the same change is tried again.
        writer.Rollback();
    }
    return result;
}

// The worker: opens the file, then writes the queued changes one transaction
// at a time, for as long as the store lives.
void IpHistoryStore::Work(std::stop_token stop) {
    // The writer's lock waits give up as soon as this token is stopped.
    HistoryWriter writer(file_, rowLimit_, options_.lockWait, stop);
    const auto pauseFor = [&](std::chrono::milliseconds length) {
        std::unique_lock lock(mutex_);
        // The predicate is never true, so the pause ends only on its timeout or a stop request; a
        // notify from Record does not cut it short.
        wake_.wait_for(lock, stop, length, [] { return false; });
    };
    // The fault being lived with, reported once until a write succeeds.
    bool inTrouble = false;
    auto trouble = HistoryFault::Kind::WriteFailed;
    const auto tell = [&](HistoryFault::Kind kind, const HistoryWriter::Result& result) {
        // Reports a fault once per kind: repeated Busy results during one lock are told once, and
        // a change of kind is reported again.
        if (!inTrouble || trouble != kind) {
            inTrouble = true;
            trouble = kind;
            Report({kind, result.cause, {}, {}, result.message});
        }
    };
    // A lock retries after a short pause; damage moves the file aside; any other failure leaves
    // the history in memory and ends the worker.
    while (!stop.stop_requested()) {
        const HistoryWriter::Result opened = writer.Open();
        if (opened.Ok()) {
            MakeReady(writer);
            break;
        }
        if (opened.outcome == SqlOutcome::Busy) {
            tell(HistoryFault::Kind::Locked, opened);
            pauseFor(kPauseAfterLock);
        } else if (opened.outcome == SqlOutcome::Corrupt) {
            if (!MoveAsideAndStartAgain(writer, opened.message)) {
                return;
            }
            break;
        } else {
            KeepInMemory({HistoryFault::Kind::CannotOpen, opened.cause, {}, {}, opened.message});
            return;
        }
    }
    // Backoff for write failures: 500 ms, 1 s, 2 s and so on, up to 30 s; a success resets it.
    auto pause = std::chrono::milliseconds(kFirstPause);
    while (!stop.stop_requested()) {
        const HistoryWriter::Result result = WriteNext(writer, stop);
        // WriteNext returns an Ok result when stopped; this check keeps that from counting as a
        // success.
        if (stop.stop_requested()) {
            return;
        }
        switch (result.outcome) {
            case SqlOutcome::Ok:
                if (inTrouble) {
                    qCWarning(lcHistory) << file_.c_str() << "written again";
                    inTrouble = false;
                }
                pause = kFirstPause;
                break;
            case SqlOutcome::Busy:
                tell(HistoryFault::Kind::Locked, result);
                pauseFor(kPauseAfterLock);
                break;
            case SqlOutcome::Corrupt:
                // Cleared so that a fault after the new file opens is reported anew.
                inTrouble = false;
                if (!MoveAsideAndStartAgain(writer, result.message)) {
                    return;
                }
                break;
            default:
                tell(HistoryFault::Kind::WriteFailed, result);
                pauseFor(pause);
                pause = std::min<std::chrono::milliseconds>(pause * 2, kLongestPause);
                break;
        }
    }
}

}  // namespace tamsor::history
