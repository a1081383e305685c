// The diagnosis of a read: what reading a stage file as the editor's Open
// does stores and leaves out, and where (fields not stored, a file that ends
// inside a record, a 481st record other than zeros and text after it,
// records out of step with the lines), bricks the editor could not have
// placed and bricks drawn where no ball reaches them (behind the right
// wall); and one verdict on it, for every program that must decide whether
// a file can be taken as it is. Standard C++ only.
#pragma once

#include "Brick.h"
#include "StageFile.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace dovrane {

struct Diagnostic {
    enum class Severity { Error, Warning };
    enum class Kind {
        Reading, // about the text: what reading it stores or leaves out
        Design,  // about the bricks read: what the editor's mouse never makes
    };

    StagePosition at;
    Severity severity = Severity::Error;
    Kind kind = Kind::Reading;
    int slot = -1;           // the slot it is about, or -1
    int field = -1;          // the StageField it is about, or -1
    std::vector<int> others; // the earlier slots whose bricks this one overlaps
    // True when reading drops text: a field with text that is not stored, a
    // 481st record, text after it. Formatting such a file would lose it.
    bool dropsText = false;
    // The line at fault when it is not at.line, else 0: for records out of
    // step, the line with too many or too few fields, which can be the line
    // before the record that is reported.
    std::uint64_t causeLine = 0;
    std::string message;
};

const char* SeverityName(Diagnostic::Severity severity);
const char* KindName(Diagnostic::Kind kind);

// How a file read, in one word to act on: take it, take it but say where it
// loses something, or refuse it.
struct ReadVerdict {
    enum class Kind {
        Clean,     // no error: warnings (a short file, LF line ends, blank lines) lose nothing
        Lossy,     // an error: a field or line the read does not keep, or records out of step
        NotAStage, // not empty, and no line holds six decimal integers in a row
    };
    Kind kind = Kind::Clean;
    // When Lossy, the first line concerned (1-based), else 0.
    std::uint64_t firstLine = 0;
    friend bool operator==(const ReadVerdict&, const ReadVerdict&) = default;
};

struct StageCheck {
    // The table as the editor holds it after opening the file on a fresh
    // canvas: every slot starts at 0.
    BrickTable table{};
    // In file order (line, then column); design warnings sit at the fields
    // they are about.
    std::vector<Diagnostic> diagnostics;
    // True when the input held no byte: it reads as an empty stage.
    bool empty = true;
    // The first line that holds a record: six fields in a row, each a
    // decimal integer (in its field's range or not); 0 when no line does.
    std::uint64_t firstRecordLine = 0;

    // Clean, lossy (and where) or not a stage at all.
    ReadVerdict Verdict() const;
};

// Reads a stage from the stream, as ReadStage does, and checks it.
StageCheck CheckStage(std::streambuf& in);

// Reads the file at path with ReadStageFile, as the editor's Open does, and
// checks it. The result is meaningful when the read succeeded.
StageReadResult CheckStageFile(const std::string& path, StageCheck& check);
// The same, read over `start` in place of a table of zeros: the editor reads
// over its stage as Clear All leaves it, which keeps slot 480 unless the file
// has a 481st record.
StageReadResult CheckStageFile(const std::string& path, StageCheck& check, const BrickTable& start);

// Reads a stage from an open descriptor (a pipe, standard input) with
// ReadStageDescriptor onto a table of zeros, and checks it.
StageReadResult CheckStageDescriptor(int fd, StageCheck& check);

} // namespace dovrane
