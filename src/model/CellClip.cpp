/*
 * Moves bricks between the table, CellClip pieces and the clipboard's two texts. Copying reads a
 * range into range-relative cells, while placing and moving only emit CellChange lists for the
 * caller to apply in order. Both readers gather bricks into a slot-indexed CellGrid, so each cell
 * holds one brick whatever the line order. ClipOf then lists those bricks, and each reader writes
 * the caller's clip only on success.
 */
#include "CellClip.h"

#include "StageText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>

namespace dovrane {

namespace {

constexpr std::string_view ClipHeader = "dovrane-cells 1";

// Calls line(text) for each line of the text, ended by CR, LF or CR LF;
// stops early when it returns false. Returns whether it ran to the end.
template <typename Function> bool ForEachLine(std::string_view text, Function line) {
    while (!text.empty()) {
        // npos marks a last line without an ending, and substr then takes the rest. CR LF counts
        // as one ending, so "a\r\nb" gives two lines and "a\n\nb" three; a final ending adds no
        // empty line.
        const std::size_t end = text.find_first_of("\r\n");
        if (!line(text.substr(0, end)))
            return false;
        if (end == std::string_view::npos)
            break;
        const std::size_t next = text.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
        text.remove_prefix(next);
    }
    return true;
}

// Reads a decimal integer from the front of text up to a comma (taken away
// too) or the end.
bool TakeInt(std::string_view& text, int& value) {
    // from_chars must consume the whole field before the comma, so an empty field, a '+', spaces,
    // trailing characters or an overflow fail; text is shortened only on success.
    const std::size_t comma = text.find(',');
    const std::string_view field = text.substr(0, comma);
    const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || result.ec != std::errc() || result.ptr != field.data() + field.size())
        return false;
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    return true;
}

// The cells of a rectangle of at most the grid's size, one brick each.
using CellGrid = std::array<std::optional<Brick>, GridCellCount>;

// Cells come out in slot order. Columns and rows reach only one past the farthest brick, so they
// can be smaller than the rectangle the bricks came from.
CellClip ClipOf(const CellGrid& grid, int originColumn, int originRow) {
    CellClip clip;
    clip.originColumn = originColumn;
    clip.originRow = originRow;
    for (int k = 0; k < GridCellCount; ++k)
        if (const auto& brick = grid[static_cast<std::size_t>(k)]) {
            clip.cells.push_back({ColumnOf(k), RowOf(k), *brick});
            clip.columns = std::max(clip.columns, ColumnOf(k) + 1);
            clip.rows = std::max(clip.rows, RowOf(k) + 1);
        }
    return clip;
}

} // namespace

CellClip CopyCells(const BrickTable& table, const CellRange& range) {
    CellClip clip;
    clip.columns = range.Columns();
    clip.rows = range.Rows();
    clip.originColumn = range.left;
    clip.originRow = range.top;
    for (int row = range.top; row <= range.bottom; ++row)
        for (int column = range.left; column <= range.right; ++column) {
            // Off-grid cells and empty slots are passed over; positions are relative to the
            // range's top-left.
            if (!IsGridCell(column, row))
                continue;
            const Brick& b = table[static_cast<std::size_t>(SlotOf(column, row))];
            if (b.Hardness != 0)
                clip.cells.push_back({column - range.left, row - range.top, b});
        }
    return clip;
}

void KeepOnGrid(const CellClip& clip, int& column, int& row) {
    // max(0, ...) keeps std::clamp's upper bound at least its lower one, even for a clip larger
    // than the grid. A 4-column clip at column 10 moves to column 8 on the 12-column grid.
    column = std::clamp(column, 0, std::max(0, GridColumns - clip.columns));
    row = std::clamp(row, 0, std::max(0, GridRows - clip.rows));
}

void PlaceClip(const CellClip& clip, int column, int row, std::vector<CellChange>& changes) {
    // Appends without clearing, so MoveCells can put its erasures first.
    for (const ClipCell& cell : clip.cells) {
        const int c = column + cell.column, r = row + cell.row;
        if (IsGridCell(c, r))
            changes.push_back({SlotOf(c, r), MovedBrick(cell.brick, SlotOf(c, r))});
    }
}

void MoveCells(const BrickTable& table, const CellRange& range, int column, int row,
               std::vector<CellChange>& changes) {
    changes.clear();
    const CellClip clip = CopyCells(table, range);
    // Erasures precede placements, so where the bricks land on cells they left, as in a one-column
    // move, the landing brick wins. Only cells that held bricks are emptied.
    for (const ClipCell& cell : clip.cells)
        changes.push_back({SlotOf(range.left + cell.column, range.top + cell.row), Brick{}});
    PlaceClip(clip, column, row, changes);
}

void FlipClip(CellClip& clip, FlipAxis axis) {
    for (ClipCell& cell : clip.cells) {
        // In a 5-column clip, column 0 becomes 4 and column 1 becomes 3.
        if (axis == FlipAxis::LeftRight)
            cell.column = clip.columns - 1 - cell.column;
        else
            cell.row = clip.rows - 1 - cell.row;
    }
    // Re-sorting restores the row-by-row order that CellClip keeps, which its == comparison
    // depends on.
    std::sort(clip.cells.begin(), clip.cells.end(), [](const ClipCell& a, const ClipCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
}

std::string FormatClip(const CellClip& clip) {
    std::string out(ClipHeader);
    out += '\n';
    out += std::to_string(clip.columns) + ',' + std::to_string(clip.rows) + ',' +
           std::to_string(clip.originColumn) + ',' + std::to_string(clip.originRow) + '\n';
    for (const ClipCell& cell : clip.cells) {
        out += std::to_string(cell.column) + ',' + std::to_string(cell.row) + ',';
        AppendRecord(out, cell.brick);
        out += '\n';
    }
    return out;
}

bool ParseClip(std::string_view text, CellClip& clip) {
    CellClip read;
    CellGrid grid;
    int line = 0;
    const bool whole = ForEachLine(text, [&](std::string_view fields) {
        if (line++ == 0)
            return fields == ClipHeader;
        if (line == 2)
            return TakeInt(fields, read.columns) && TakeInt(fields, read.rows) &&
                   TakeInt(fields, read.originColumn) && TakeInt(fields, read.originRow) &&
                   fields.empty() && read.columns >= 1 && read.columns <= GridColumns &&
                   read.rows >= 1 && read.rows <= GridRows &&
                   IsGridCell(read.originColumn, read.originRow);
        ClipCell cell;
        if (!TakeInt(fields, cell.column) || !TakeInt(fields, cell.row) ||
            !ParseRecord(fields, cell.brick) || cell.column < 0 || cell.column >= read.columns ||
            cell.row < 0 || cell.row >= read.rows)
            return false;
        auto& at = grid[static_cast<std::size_t>(SlotOf(cell.column, cell.row))];
        if (at)
            return false; // a cell twice
        at = cell.brick;
        return true;
    });
    // A text stopped at a bad line, or one with no size line (empty, or the header alone), is
    // refused.
    if (!whole || line < 2)
        return false;
    // The size read from the second line is kept; only the cells, now in slot order, come from
    // ClipOf.
    const CellClip cells = ClipOf(grid, read.originColumn, read.originRow);
    read.cells = cells.cells;
    clip = std::move(read);
    return true;
}

std::string ClipRecords(const CellClip& clip) {
    std::string out;
    for (const ClipCell& cell : clip.cells) {
        AppendRecord(out, cell.brick);
        out += "\r\n";
    }
    return out;
}

bool ClipFromRecords(std::string_view text, CellClip& clip) {
    // Two passes, so that no more than a grid's worth is held whatever the
    // length of the text: the least X and Y first, then the cells.
    int leastX = std::numeric_limits<int>::max(), leastY = std::numeric_limits<int>::max();
    ForEachLine(text, [&](std::string_view line) {
        Brick b;
        if (ParseRecord(line, b) && b.Hardness != 0) {
            leastX = std::min<int>(leastX, b.X);
            leastY = std::min<int>(leastY, b.Y);
        }
        return true;
    });
    if (leastX == std::numeric_limits<int>::max())
        return false;
    CellGrid grid;
    ForEachLine(text, [&](std::string_view line) {
        Brick b;
        if (ParseRecord(line, b) && b.Hardness != 0) {
            // Offsets from the least X and Y are never negative, so adding half a cell before
            // dividing rounds to the nearest cell. The least-X brick lands in column 0, and an
            // offset of half a cell or more moves one column on.
            const int column = (b.X - leastX + CellWidth / 2) / CellWidth;
            const int row = (b.Y - leastY + CellHeight / 2) / CellHeight;
            if (IsGridCell(column, row))
                grid[static_cast<std::size_t>(SlotOf(column, row))] = b;
        }
        return true;
    });
    // Rounds toward minus infinity because X and Y can be negative: floorDiv(-1, CellWidth) is -1
    // where plain division gives 0. The clamp then keeps the origin on the grid.
    const auto floorDiv = [](int a, int b) { return a / b - (a % b != 0 && a < 0); };
    clip = ClipOf(grid, std::clamp(floorDiv(leastX, CellWidth), 0, GridColumns - 1),
                  std::clamp(floorDiv(leastY, CellHeight), 0, GridRows - 1));
    return true;
}

} // namespace dovrane
