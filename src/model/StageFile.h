// Stage files on disk: reading one safely (regular files only, never
// blocking) and replacing one atomically (a temporary file beside it, synced
// and renamed over it, links and modes kept), for stages and for any other
// bytes. POSIX; the text format is StageText.h's.
#pragma once

#include "FileIdentity.h"
#include "StageText.h"

#include <string>
#include <string_view>

namespace dovrane {

struct StageReadResult {
    enum class Status {
        Read,       // the file was read to its end or to the 481st record
        Missing,    // no file of that name: nothing stored
        Unreadable, // exists but cannot be read; reason says why
    };
    Status status = Status::Read;
    std::string reason;    // the system's reason when Unreadable
    FileIdentity identity; // of the file that was read (ReadStageFile)
};

// Opens the file at path and reads it with ReadStage. Only regular files are
// read: a folder, a FIFO or a device counts as a file that cannot be opened,
// and opening one never blocks. A read error part-way keeps what was stored.
// With an observer, it is told of what the reader meets (see ReadStage).
StageReadResult ReadStageFile(const std::string& path, BrickTable& table,
                              StageReadObserver* observer = nullptr);

// Reads a stage with ReadStage from a descriptor that is already open (a
// pipe, standard input), to its end or to the 481st record, whatever it is;
// the descriptor is not closed. A read error part-way keeps what was stored
// and gives Unreadable.
StageReadResult ReadStageDescriptor(int fd, BrickTable& table,
                                    StageReadObserver* observer = nullptr);

// Replaces the file at path with bytes, atomically: they go to a temporary
// file beside it, every write, the sync and the close checked, which is
// renamed over the target. On any failure the file that was there is left
// as it was, no temporary file remains, false is returned and *reason (if
// given) holds the system's reason. A symbolic link is kept and the file it
// points to is replaced; a file without write permission is not replaced,
// nor is anything but a regular file (EINVAL). An existing file keeps its
// mode; a new one gets 0666 less the umask, which is read without being
// changed, so that writing from a worker thread is safe. *written (if
// given) gets the identity of the file written, as it stands once renamed.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string* reason = nullptr,
                 FileIdentity* written = nullptr);

// Replaces the file at path with the text of the stage, through ReplaceFile.
bool WriteStageFile(const std::string& path, const BrickTable& table, std::string* reason = nullptr,
                    FileIdentity* written = nullptr);

} // namespace dovrane
