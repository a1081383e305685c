// The diagnosis of a read: what reading a stage file as the editor's Open
// does stores and leaves out, and where (fields not stored, a file that ends
// inside a record, a 481st record and text after it, records out of step with
// the lines), and bricks the editor could not have placed. The editor, every
// command of dovrane-stage and the analysis read a file through it. Standard
// C++ only.
#pragma once

#include "Brick.h"
#include "StageFile.h"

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
    std::string message;
};

const char* SeverityName(Diagnostic::Severity severity);
const char* KindName(Diagnostic::Kind kind);

struct StageCheck {
    // The table as the editor holds it after opening the file on a fresh
    // canvas: every slot starts at 0.
    BrickTable table{};
    // In file order (line, then column); design warnings sit at the fields
    // they are about.
    std::vector<Diagnostic> diagnostics;

    // The first diagnostic whose text reading drops, or nullptr.
    const Diagnostic* DroppedText() const;
};

// Reads a stage from the stream, as ReadStage does, and checks it.
StageCheck CheckStage(std::streambuf& in);

// Reads the file at path with ReadStageFile, as the editor's Open does, and
// checks it. The result is meaningful when the read succeeded.
StageReadResult CheckStageFile(const std::string& path, StageCheck& check);

} // namespace dovrane
