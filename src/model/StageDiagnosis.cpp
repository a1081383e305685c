#include "StageDiagnosis.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace dovrane {

namespace {

using Outcome = StageReadObserver::Outcome;
using Severity = Diagnostic::Severity;
using Kind = Diagnostic::Kind;

constexpr int LastSlot = SlotCount - 1; // 480, the slot no cell maps to
constexpr std::size_t FieldCount = FieldsPerRecord;
constexpr std::size_t NamedOverlaps = 8;    // slots an overlap warning names before "N more"
constexpr std::int32_t MaxColor = 0xFFFFFF; // white, 0x00BBGGRR: the top byte is never set

// The text of a field inside double quotes, bytes that are not printable
// ASCII as \xNN, so that the message stays one line of plain text.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out + '"';
}

// True for a decimal integer whose value is 0 ("0", "-0", "000").
bool IsZero(std::string_view text) {
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of('0') == std::string_view::npos;
}

std::string FieldOf(int field, int slot) {
    return std::string(StageFieldName(static_cast<StageField>(field))) + " of slot " +
           std::to_string(slot);
}

const char* RangeOf(StageField field) {
    switch (field) {
    case StageField::Hardness:
    case StageField::Height:
    case StageField::Width:
        return "0 to 255";
    case StageField::Color:
        return "-2147483648 to 2147483647";
    case StageField::X:
    case StageField::Y:
        return "-32768 to 32767";
    }
    return "";
}

// "A", "A and B", "A, B and C".
std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += i + 1 == parts.size() ? " and " : ", ";
        out += parts[i];
    }
    return out;
}

std::string Cell(int slot) {
    return "column " + std::to_string(ColumnOf(slot)) + ", row " + std::to_string(RowOf(slot));
}

// The box a brick is drawn as, clipped to the canvas; empty if none of it is
// on the canvas.
struct DrawnBox {
    int slot;
    std::int64_t left, top, right, bottom;
};

std::optional<DrawnBox> Drawn(int slot, const Brick& b) {
    const PixelBox box = ClipBox(BoxOf(b), PixelBox{0, 0, CanvasWidth, CanvasHeight});
    if (box.Empty())
        return std::nullopt;
    return DrawnBox{slot, box.left, box.top, box.right - 1, box.bottom - 1};
}

class Checker : public StageReadObserver {
  public:
    explicit Checker(StageCheck& check) : check_(check) {
        for (auto& fields : fieldAt_)
            fields.fill(StagePosition{0, 0});
    }

    void Field(const FieldEvent& e) override {
        check_.empty = false;
        countOnLine(e);
        const auto field = static_cast<std::size_t>(e.field);
        fieldAt_[static_cast<std::size_t>(e.slot)][field] = e.at;
        records_ = e.slot + 1;
        if (e.field == StageField::Hardness)
            checkStep(e);
        previousLine_ = e.at.line;
        if (e.slot == LastSlot && e.outcome != Outcome::Blank) {
            if (!lastRecordText_ && !lastRecordZeros_)
                lastRecordAt_ = e.at;
            // Zeros into slot 480 of a table of zeros change nothing.
            if (e.outcome == Outcome::Stored && IsZero(e.text))
                lastRecordZeros_ = true;
            else
                lastRecordText_ = true;
        }
        if (e.outcome == Outcome::Stored)
            return;
        // Blank lines and commas after the 480th record carry nothing.
        if (e.slot == LastSlot && e.outcome == Outcome::Blank)
            return;
        std::string what;
        switch (e.outcome) {
        case Outcome::Blank:
            what = "empty field";
            break;
        case Outcome::NotANumber:
            what = Quoted(e.text) + " is not a decimal integer";
            break;
        case Outcome::OutOfRange:
            what = Quoted(e.text) + " is out of range for " + StageFieldName(e.field) + " (" +
                   RangeOf(e.field) + ")";
            break;
        case Outcome::TooLong:
            what = "field longer than 32 characters";
            break;
        case Outcome::Stored:
            break;
        }
        Diagnostic d = reading(e.at, what + "; " + FieldOf(static_cast<int>(field), e.slot) +
                                         " keeps its old value");
        d.slot = e.slot;
        d.field = static_cast<int>(field);
        d.dropsText = e.outcome != Outcome::Blank;
        check_.diagnostics.push_back(std::move(d));
    }

    void EndInsideRecord(int slot, int fieldsRead, StagePosition at) override {
        endInside_ = {slot, fieldsRead, at};
    }
    void LastRecord(StagePosition) override {}
    void DataAfterLastRecord(StagePosition at) override { dataAfter_ = at; }
    void End(StagePosition at) override { end_ = at; }

    void finish() {
        if (lastRecordText_) {
            Diagnostic d = reading(lastRecordAt_, "record 481 is read into the hidden slot 480: "
                                                  "the editor draws it but never saves it");
            d.slot = LastSlot;
            d.dropsText = true;
            check_.diagnostics.push_back(std::move(d));
        }
        if (endInside_.fieldsRead > 0 && (endInside_.slot < LastSlot || lastRecordText_)) {
            std::vector<std::string> missing;
            for (int f = endInside_.fieldsRead; f < FieldsPerRecord; ++f)
                missing.emplace_back(StageFieldName(static_cast<StageField>(f)));
            const bool one = missing.size() == 1;
            Diagnostic d = reading(
                endInside_.at, "file ends inside record " + std::to_string(endInside_.slot + 1) +
                                   " after " + std::to_string(endInside_.fieldsRead) +
                                   " of its 6 fields; " + Join(missing) + " of slot " +
                                   std::to_string(endInside_.slot) +
                                   (one ? " keeps its" : " keep their") + " old value");
            d.slot = endInside_.slot;
            check_.diagnostics.push_back(std::move(d));
        }
        if (dataAfter_) {
            Diagnostic d = reading(*dataAfter_, "text after record 481 is not read");
            d.dropsText = true;
            check_.diagnostics.push_back(std::move(d));
        }
        if (end_ && records_ < GridCellCount) {
            std::string message;
            if (records_ == 0)
                message = "file holds no records; every slot stays empty";
            else if (records_ == GridCellCount - 1)
                message = "file ends after record 479 of 480; slot 479 stays empty";
            else
                message = "file ends after record " + std::to_string(records_) + " of 480; slots " +
                          std::to_string(records_) + " to 479 stay empty";
            Diagnostic d = reading(*end_, message);
            d.severity = Severity::Warning;
            check_.diagnostics.push_back(std::move(d));
        }
        checkBricks();
        std::stable_sort(check_.diagnostics.begin(), check_.diagnostics.end(),
                         [](const Diagnostic& a, const Diagnostic& b) {
                             return a.at.line != b.at.line ? a.at.line < b.at.line
                                                           : a.at.column < b.at.column;
                         });
    }

  private:
    // Record k belongs on line k + 1, as the first field there. The first
    // record that is not is an error: a line with more or fewer than six
    // fields moves every later field into another place, and saving would
    // make the shift permanent.
    void checkStep(const FieldEvent& e) {
        if (outOfStep_ || e.slot >= GridCellCount)
            return;
        const auto line = static_cast<std::uint64_t>(e.slot) + 1;
        if (e.at.line == line && (e.slot == 0 || previousLine_ < e.at.line))
            return;
        outOfStep_ = true;
        Diagnostic d =
            reading(e.at, "record " + std::to_string(e.slot + 1) +
                              " starts here, not at the start of line " + std::to_string(line) +
                              ": from here on the fields are out of step with the lines");
        d.slot = e.slot;
        // Record k - 1 was in step, on line k: that line's fields are too
        // many (record k starts on it) or too few (record k starts later).
        d.causeLine = static_cast<std::uint64_t>(e.slot);
        check_.diagnostics.push_back(std::move(d));
    }

    // Finds the first line that holds six decimal integers in a row.
    void countOnLine(const FieldEvent& e) {
        const bool number = e.outcome == Outcome::Stored || e.outcome == Outcome::OutOfRange;
        if (!number || e.at.line != previousLine_)
            numbersInARow_ = 0;
        if (number && ++numbersInARow_ == FieldsPerRecord && check_.firstRecordLine == 0)
            check_.firstRecordLine = e.at.line;
    }

    struct EndInside {
        int slot = -1;
        int fieldsRead = 0;
        StagePosition at;
    };

    static Diagnostic reading(StagePosition at, std::string message) {
        Diagnostic d;
        d.at = at;
        d.message = std::move(message);
        return d;
    }

    // Where a field of the slot stands in the file; the slot's Hardness
    // field, which every brick has, for one the file never reached.
    StagePosition at(int slot, StageField field) const {
        const auto& fields = fieldAt_[static_cast<std::size_t>(slot)];
        const StagePosition& p = fields[static_cast<std::size_t>(field)];
        return p.line != 0 ? p : fields[static_cast<std::size_t>(StageField::Hardness)];
    }

    void design(int slot, StageField field, std::string message) {
        Diagnostic d;
        d.at = at(slot, field);
        d.severity = Severity::Warning;
        d.kind = Kind::Design;
        d.slot = slot;
        d.field = static_cast<int>(field);
        d.message = std::move(message);
        check_.diagnostics.push_back(std::move(d));
    }

    void checkBricks() {
        std::vector<DrawnBox> boxes;
        for (int k = 0; k < SlotCount; ++k) {
            const Brick& b = check_.table[static_cast<std::size_t>(k)];
            if (b.Hardness == 0)
                continue;
            const std::string brick = "brick of slot " + std::to_string(k);
            if (k < GridCellCount) {
                const int cx = CellRect(k).left, cy = CellRect(k).top;
                if (b.X != cx || b.Y != cy)
                    design(k, b.X != cx ? StageField::X : StageField::Y,
                           brick + " (" + Cell(k) + ") stands at (" + std::to_string(b.X) + ", " +
                               std::to_string(b.Y) + "), not at its cell's corner (" +
                               std::to_string(cx) + ", " + std::to_string(cy) + ")");
            }
            if (b.Width != CellWidth || b.Height != CellHeight)
                design(k, b.Height != CellHeight ? StageField::Height : StageField::Width,
                       brick + " is " + std::to_string(b.Width) + " x " + std::to_string(b.Height) +
                           " pixels (width x height), not 30 x 10");
            if (BehindRightWall(b))
                design(k, StageField::X,
                       brick + " is drawn only in column 360, behind the right wall: no ball "
                               "can reach it");
            if (b.Hardness > MaxHardness)
                design(k, StageField::Hardness,
                       brick + " has hardness " + std::to_string(b.Hardness) +
                           "; the palette offers 1 to " + std::to_string(MaxHardness));
            if (b.Color < 0 || b.Color > MaxColor)
                design(k, StageField::Color,
                       brick + " has colour " + std::to_string(b.Color) +
                           "; the palette offers 0 to " + std::to_string(MaxColor));
            if (const auto box = Drawn(k, b))
                boxes.push_back(*box);
        }
        checkOverlaps(boxes);
    }

    // One warning for every brick whose drawn box meets the box of an
    // earlier slot's brick, naming all of those. Sorted by their top edge,
    // each box is compared only with the boxes that start above its bottom.
    void checkOverlaps(std::vector<DrawnBox> boxes) {
        std::array<std::vector<int>, SlotCount> earlier;
        std::stable_sort(boxes.begin(), boxes.end(),
                         [](const DrawnBox& a, const DrawnBox& b) { return a.top < b.top; });
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const DrawnBox& a = boxes[i];
            for (std::size_t j = i + 1; j < boxes.size() && boxes[j].top <= a.bottom; ++j) {
                const DrawnBox& b = boxes[j];
                if (b.left > a.right || a.left > b.right)
                    continue;
                const auto [first, second] = std::minmax(a.slot, b.slot);
                earlier[static_cast<std::size_t>(second)].push_back(first);
            }
        }
        for (int k = 0; k < SlotCount; ++k) {
            auto& slots = earlier[static_cast<std::size_t>(k)];
            if (slots.empty())
                continue;
            std::sort(slots.begin(), slots.end());
            // The message names the first few; the JSON output lists them all.
            std::vector<std::string> names;
            for (std::size_t i = 0; i < slots.size() && i < NamedOverlaps; ++i)
                names.push_back(std::to_string(slots[i]));
            if (slots.size() > NamedOverlaps)
                names.push_back(std::to_string(slots.size() - NamedOverlaps) + " more");
            design(k, StageField::Hardness,
                   "brick of slot " + std::to_string(k) + " overlaps the " +
                       (slots.size() == 1 ? "brick of slot " : "bricks of slots ") + Join(names));
            check_.diagnostics.back().others = slots;
        }
    }

    StageCheck& check_;
    // Where each field of each slot stands; line 0 for one not read.
    std::array<std::array<StagePosition, FieldCount>, SlotCount> fieldAt_;
    int records_ = 0;                // records the file reached, the last one perhaps in part
    std::uint64_t previousLine_ = 0; // the line of the field before
    bool outOfStep_ = false;
    int numbersInARow_ = 0;        // decimal integers in a row on the line, up to the field before
    bool lastRecordText_ = false;  // record 481 holds text other than zeros
    bool lastRecordZeros_ = false; // record 481 holds zeros
    StagePosition lastRecordAt_;   // its first field that is not blank
    EndInside endInside_;
    std::optional<StagePosition> dataAfter_;
    std::optional<StagePosition> end_;
};

} // namespace

const char* SeverityName(Diagnostic::Severity severity) {
    return severity == Severity::Error ? "error" : "warning";
}

const char* KindName(Diagnostic::Kind kind) {
    return kind == Kind::Reading ? "reading" : "design";
}

ReadVerdict StageCheck::Verdict() const {
    using VerdictKind = ReadVerdict::Kind;
    if (!empty && firstRecordLine == 0)
        return {VerdictKind::NotAStage, 0};
    std::uint64_t first = 0;
    for (const Diagnostic& d : diagnostics) {
        if (d.severity != Severity::Error)
            continue;
        const std::uint64_t line = d.causeLine != 0 ? d.causeLine : d.at.line;
        if (first == 0 || line < first)
            first = line;
    }
    return first == 0 ? ReadVerdict{} : ReadVerdict{VerdictKind::Lossy, first};
}

StageCheck CheckStage(std::streambuf& in) {
    StageCheck check;
    Checker checker(check);
    ReadStage(in, check.table, checker);
    checker.finish();
    return check;
}

StageReadResult CheckStageFile(const std::string& path, StageCheck& check) {
    return CheckStageFile(path, check, BrickTable{});
}

namespace {

// Checks what read (ReadStageFile or ReadStageDescriptor) stores over start.
template <typename Read>
StageReadResult CheckRead(StageCheck& check, const BrickTable& start, const Read& read) {
    check = StageCheck{};
    check.table = start;
    Checker checker(check);
    const StageReadResult result = read(check.table, checker);
    checker.finish();
    return result;
}

} // namespace

StageReadResult CheckStageFile(const std::string& path, StageCheck& check,
                               const BrickTable& start) {
    return CheckRead(check, start, [&](BrickTable& table, Checker& checker) {
        return ReadStageFile(path, table, &checker);
    });
}

StageReadResult CheckStageDescriptor(int fd, StageCheck& check) {
    return CheckRead(check, BrickTable{}, [&](BrickTable& table, Checker& checker) {
        return ReadStageDescriptor(fd, table, &checker);
    });
}

} // namespace dovrane
