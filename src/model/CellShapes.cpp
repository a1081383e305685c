/*
 * Computes the sets of grid slots the drawing tools act on, using the slot, column and row
 * arithmetic of the geometry header. RectangleCells and FillCells clear the caller's vector before
 * filling it, while AddMirroredCells extends the list it is given. FlipCells builds slot-and-brick
 * changes from an unchanged table and leaves applying them to the caller.
 */
#include "CellShapes.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace dovrane {

CellRange RangeBetween(int slotA, int slotB) {
    const int columnA = ColumnOf(slotA), rowA = RowOf(slotA);
    const int columnB = ColumnOf(slotB), rowB = RowOf(slotB);
    // Taking min and max per axis lets the corners come in either order: slots 13 (column 1, row
    // 1) and 2 (column 2, row 0) give left 1, top 0, right 2, bottom 1.
    return {std::min(columnA, columnB), std::min(rowA, rowB), std::max(columnA, columnB),
            std::max(rowA, rowB)};
}

int NearestCell(double x, double y) {
    const std::int32_t px = RoundCoordinate(x), py = RoundCoordinate(y);
    // RoundCoordinate gives INT32_MIN both for non-finite values and for values beyond plus or
    // minus 1e9, so both yield -1.
    if (px == INT32_MIN || py == INT32_MIN)
        return -1;
    // Clamping before dividing pulls outside points to the edge cell: x = -5 gives column 0, and x
    // = 400 clamps to 359 and gives column 11.
    const int column = std::clamp(px, 0, GridPixelWidth - 1) / CellWidth;
    const int row = std::clamp(py, 0, GridPixelHeight - 1) / CellHeight;
    return SlotOf(column, row);
}

void RectangleCells(const CellRange& range, bool border, std::vector<int>& cells) {
    cells.clear();
    for (int row = range.top; row <= range.bottom; ++row)
        for (int column = range.left; column <= range.right; ++column) {
            const bool edge = row == range.top || row == range.bottom || column == range.left ||
                              column == range.right;
            // Cells off the grid are skipped, so the range may overhang it; with border, a 3 x 3
            // range yields its 8 edge cells.
            if (IsGridCell(column, row) && (edge || !border))
                cells.push_back(SlotOf(column, row));
        }
}

bool SameContent(const Brick& a, const Brick& b) {
    if (a.Hardness == 0 || b.Hardness == 0)
        return a.Hardness == b.Hardness;
    return a.Color == b.Color && a.Hardness == b.Hardness;
}

void FillCells(const BrickTable& table, int slot, std::vector<int>& cells) {
    cells.clear();
    if (!IsGridSlot(slot))
        return;
    const Brick& start = table[static_cast<std::size_t>(slot)];
    std::array<bool, GridCellCount> reached{};
    reached[static_cast<std::size_t>(slot)] = true;
    cells.push_back(slot);
    // Breadth first: the list itself is the queue.
    for (std::size_t next = 0; next < cells.size(); ++next) {
        const int column = ColumnOf(cells[next]), row = RowOf(cells[next]);
        const int around[4][2] = {
            {column, row - 1}, {column - 1, row}, {column + 1, row}, {column, row + 1}};
        for (const auto& [c, r] : around) {
            if (!IsGridCell(c, r))
                continue;
            const int k = SlotOf(c, r);
            bool& seen = reached[static_cast<std::size_t>(k)];
            if (!seen && SameContent(table[static_cast<std::size_t>(k)], start)) {
                seen = true;
                cells.push_back(k);
            }
        }
    }
}

void AddMirroredCells(std::vector<int>& cells) {
    std::array<bool, GridCellCount> present{};
    for (int k : cells)
        if (IsGridSlot(k))
            present[static_cast<std::size_t>(k)] = true;
    const std::size_t count = cells.size();
    // Only the entries present on entry are mirrored. With 12 columns, no column is its own image,
    // so slot 13 (column 1) maps to slot 22 (column 10).
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsGridSlot(cells[i]))
            continue;
        const int image = MirroredSlot(cells[i]);
        if (!present[static_cast<std::size_t>(image)]) {
            present[static_cast<std::size_t>(image)] = true;
            cells.push_back(image);
        }
    }
}

Brick MovedBrick(const Brick& brick, int slot) {
    if (brick.Hardness == 0)
        return Brick{};
    return PlacedBrick(slot, Brush{brick.Color, brick.Hardness});
}

void FlipCells(const BrickTable& table, const CellRange& range, FlipAxis axis,
               std::vector<CellChange>& changes) {
    changes.clear();
    for (int row = range.top; row <= range.bottom; ++row)
        for (int column = range.left; column <= range.right; ++column) {
            // The source column mirrors within the range: with left 2 and right 5, column 2 takes
            // column 5's content. Reading from the unchanged table keeps the changes independent
            // of the order they are applied in.
            const int fromColumn =
                axis == FlipAxis::LeftRight ? range.left + range.right - column : column;
            const int fromRow = axis == FlipAxis::TopBottom ? range.top + range.bottom - row : row;
            if (!IsGridCell(column, row) || !IsGridCell(fromColumn, fromRow) ||
                (fromColumn == column && fromRow == row))
                continue;
            const int slot = SlotOf(column, row);
            const Brick& from = table[static_cast<std::size_t>(SlotOf(fromColumn, fromRow))];
            changes.push_back({slot, MovedBrick(from, slot)});
        }
}

} // namespace dovrane
