// Where things are on a stage: the grid of cells, the canvas that shows it,
// and the mapping between slots, cells and canvas pixels. Whoever needs a
// size, a cell's pixels or the cell under a point asks here.
#pragma once

#include <cstdint>

namespace dovrane {

// The grid: 12 columns by 40 rows of cells 30 x 10 pixels, numbered row by
// row from the top left (slot = column + row * 12), and one spare slot.
inline constexpr int CellWidth = 30;
inline constexpr int CellHeight = 10;
inline constexpr int GridColumns = 12;
inline constexpr int GridRows = 40;
inline constexpr int GridCellCount = GridColumns * GridRows;   // 480: slots 0..479
inline constexpr int SlotCount = GridCellCount + 1;            // slot 480 lies outside the grid
inline constexpr int GridPixelWidth = GridColumns * CellWidth; // 360
inline constexpr int GridPixelHeight = GridRows * CellHeight;  // 400

// The canvas: the grid and one more column and row for its right and
// bottom lines.
inline constexpr int CanvasWidth = GridPixelWidth + 1;   // 361
inline constexpr int CanvasHeight = GridPixelHeight + 1; // 401

// The continuous rectangle [left, right) x [top, bottom): the pixels left to
// right - 1 and top to bottom - 1. Empty when right <= left or bottom <= top.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// True for the slots of grid cells, 0..479.
constexpr bool IsGridSlot(int slot) {
    return slot >= 0 && slot < GridCellCount;
}

// The column (0..11) and row (0..39) of a grid slot.
constexpr int ColumnOf(int slot) {
    return slot % GridColumns;
}
constexpr int RowOf(int slot) {
    return slot / GridColumns;
}

// True when the column and row name a cell of the grid.
constexpr bool IsGridCell(int column, int row) {
    return column >= 0 && column < GridColumns && row >= 0 && row < GridRows;
}

// The slot of a grid cell.
constexpr int SlotOf(int column, int row) {
    return column + row * GridColumns;
}

// The pixels of a grid slot's cell: 30 x 10 from its top-left corner, where
// its grid lines run. The pixel at (right, bottom) is where the lines of the
// cells to its right and below begin.
constexpr PixelBox CellRect(int slot) {
    const int x = ColumnOf(slot) * CellWidth, y = RowOf(slot) * CellHeight;
    return {x, y, x + CellWidth, y + CellHeight};
}

// A canvas coordinate rounded to the nearest whole pixel, a half to the even
// neighbour (359.5 -> 360, 0.5 -> 0). Non-finite values give INT32_MIN so
// that every range check rejects them.
std::int32_t RoundCoordinate(double v);

// True when the point, after rounding, lies on a grid cell: 0 <= x < 360 and
// 0 <= y < 400. The canvas's last column and row carry grid lines, no cell.
bool IsInsideGrid(double x, double y);

// (x div 30) + (y div 10) * 12 for a point inside the grid; -1 outside it.
std::int16_t CellIndex(double x, double y);

} // namespace dovrane
