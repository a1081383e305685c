// The text of a stage file: 480 lines "Hardness,Color,Height,Width,X,Y" +
// CR LF, one per grid cell, slots 0..479 in order, written to and read from
// streams. Standard C++ only; the files themselves are StageFile.h's.
#pragma once

#include "Brick.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace dovrane {

// The text of a stage file for slots 0..479 of the table.
std::string FormatStage(const BrickTable& table);

// Writes FormatStage(table) to the stream.
void WriteStage(std::ostream& out, const BrickTable& table);

// Appends one record as FormatStage writes it, without its line end:
// "Hardness,Color,Height,Width,X,Y".
void AppendRecord(std::string& out, const Brick& brick);

// True when the line is one whole record: six fields, each a value that the
// reader stores (a decimal integer in its column's range, spaces and tabs
// around it allowed), and nothing else. The brick is set only then.
bool ParseRecord(std::string_view line, Brick& brick);

// Reads fields from the stream into the table from slot 0 on, six to a
// record, at most SlotCount records. A field is stored only if it is a
// decimal integer in its column's range; any other field leaves that field of
// the slot as it was. Reads nothing past the 481st record and holds at most
// one short field in memory, whatever the input.
void ReadStage(std::streambuf& in, BrickTable& table);
void ReadStage(std::istream& in, BrickTable& table);

// The six fields of a record, in the order the file holds them.
enum class StageField : std::uint8_t { Hardness, Color, Height, Width, X, Y };
inline constexpr int FieldsPerRecord = 6;
const char* StageFieldName(StageField field);

// A place in the input: 1-based line and column, the column counted in
// bytes. Lines end where the reader ends them: at CR LF, a lone CR or a
// lone LF.
struct StagePosition {
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    friend bool operator==(const StagePosition&, const StagePosition&) = default;
};

// Told by ReadStage of everything it meets, in input order. The reading is
// the same as without an observer: the table receives exactly the same
// values.
class StageReadObserver {
  public:
    enum class Outcome : std::uint8_t {
        Stored,
        Blank,      // empty, or only spaces and tabs
        NotANumber, // anything but an optional minus sign and digits
        OutOfRange, // a decimal integer outside the field's range
        TooLong,    // longer than the reader looks at; its text is not kept
    };
    struct FieldEvent {
        int slot;
        StageField field;
        // Where its text starts (its first character that is not a space or
        // a tab), or where the field starts when it has no such character.
        StagePosition at;
        std::string_view text; // without the spaces and tabs around it; empty if TooLong
        Outcome outcome;
    };

    virtual ~StageReadObserver() = default;
    virtual void Field(const FieldEvent& event) = 0;
    // The input ended after fieldsRead (1 to 5) of the record's six fields;
    // the missing ones keep their values. at: the end of the input.
    virtual void EndInsideRecord(int slot, int fieldsRead, StagePosition at) = 0;
    // The 481st record starts at `at`; it goes into slot 480.
    virtual void LastRecord(StagePosition at) = 0;
    // Something other than spaces, tabs, commas and line ends follows the
    // 481st record at `at`. The reader stores none of it.
    virtual void DataAfterLastRecord(StagePosition at) = 0;
    // The input ended at `at`. Called last, unless DataAfterLastRecord was.
    virtual void End(StagePosition at) = 0;
};

void ReadStage(std::streambuf& in, BrickTable& table, StageReadObserver& observer);

} // namespace dovrane
