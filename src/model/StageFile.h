// The stage file: 480 lines "Hardness,Color,Height,Width,X,Y" + CR LF, one
// per grid cell, slots 0..479 in order.
#pragma once

#include "Brick.h"

#include <iosfwd>
#include <string>

namespace dovrane {

// The text of a stage file for slots 0..479 of the table.
std::string FormatStage(const BrickTable& table);

// Writes FormatStage(table) to the stream.
void WriteStage(std::ostream& out, const BrickTable& table);

// Reads fields from the stream into the table from slot 0 on, six to a
// record, at most SlotCount records. A field is stored only if it is a
// decimal integer in its column's range; any other field leaves that field of
// the slot as it was. Reads nothing past the 481st record and holds at most
// one short field in memory, whatever the input.
void ReadStage(std::streambuf& in, BrickTable& table);
void ReadStage(std::istream& in, BrickTable& table);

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
StageReadResult ReadStageFile(const std::string& path, BrickTable& table);

// Replaces the file at path with the stage, atomically: the text goes to a
// temporary file beside it, which is synced and renamed over the target. On
// any failure the file that was there is left as it was, no temporary file
// remains, false is returned and *reason (if given) holds the system's
// reason. A symbolic link is kept and the file it points to is replaced; a
// file without write permission is not replaced.
bool WriteStageFile(const std::string& path, const BrickTable& table,
                    std::string* reason = nullptr);

} // namespace dovrane
