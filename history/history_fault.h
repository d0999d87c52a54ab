#pragma once
// What the history tells its owner when it cannot keep the rows in its file.
#include <string>

namespace tamsor::history {

struct HistoryFault {
    enum class Kind {
        // The file cannot be opened or made: this run's rows stay in memory only.
        CannotOpen,
        // The file was damaged: it was renamed to `movedTo` and a new file started
        // (`movedTo` empty: it could not be renamed, and the rows stay in memory).
        Corrupt,
        // Another program holds the file's write lock: the rows wait in memory and
        // are written, in order, once it lets go.
        Locked,
        // A write failed otherwise (a full disk, a read error): the rows wait in
        // memory and the write is tried again.
        WriteFailed,
    };
    // Why, as far as the system said.
    enum class Cause { Unknown, NotAFile, FolderNotWritable, NoSpace };

    Kind kind = Kind::WriteFailed;
    Cause cause = Cause::Unknown;
    std::string file;
    std::string movedTo;
    std::string detail;  // the database's or the system's own message, for the log
};

}  // namespace tamsor::history
