// Stage files on disk: reading one safely (regular files only, never
// blocking) and replacing one atomically (a temporary file beside it, synced
// and renamed over it, links and modes kept). POSIX; the text format is
// StageText.h's.
#pragma once

#include "StageText.h"

#include <string>

namespace dovrane {

struct StageReadResult {
    enum class Status {
        Read,       // the file was read to its end or to the 481st record
        Missing,    // no file of that name: nothing stored
        Unreadable, // exists but cannot be read; reason says why
    };
    Status status = Status::Read;
    std::string reason; // the system's reason when Unreadable
};

// Opens the file at path and reads it with ReadStage. Only regular files are
// read: a folder, a FIFO or a device counts as a file that cannot be opened,
// and opening one never blocks. A read error part-way keeps what was stored.
// With an observer, it is told of what the reader meets (see ReadStage).
StageReadResult ReadStageFile(const std::string& path, BrickTable& table,
                              StageReadObserver* observer = nullptr);

// Replaces the file at path with the stage, atomically: the text goes to a
// temporary file beside it, which is synced and renamed over the target. On
// any failure the file that was there is left as it was, no temporary file
// remains, false is returned and *reason (if given) holds the system's
// reason. A symbolic link is kept and the file it points to is replaced; a
// file without write permission is not replaced. An existing file keeps its
// mode; a new one gets 0666 less the umask, which is read without being
// changed, so that saving from a worker thread is safe.
bool WriteStageFile(const std::string& path, const BrickTable& table,
                    std::string* reason = nullptr);

} // namespace dovrane
