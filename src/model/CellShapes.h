// The cells that the drawing tools reach: rectangles and their borders, the
// region a bucket fill spreads over, the mirror image of a cell about the
// stage's middle, and the flips of a rectangle of cells. Cells are slots of
// the grid (0..479).
#pragma once

#include "Brick.h"

#include <vector>

namespace dovrane {

// A rectangle of grid cells: columns left..right and rows top..bottom, both
// ends included.
struct CellRange {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    bool Empty() const { return right < left || bottom < top; }
    int Columns() const { return right - left + 1; }
    int Rows() const { return bottom - top + 1; }
    bool Contains(int column, int row) const {
        return column >= left && column <= right && row >= top && row <= bottom;
    }
    friend bool operator==(const CellRange&, const CellRange&) = default;
};

// The whole grid.
inline constexpr CellRange WholeGrid{0, 0, GridColumns - 1, GridRows - 1};

// The rectangle that has the cells of two grid slots at opposite corners.
CellRange RangeBetween(int slotA, int slotB);

// The grid cell under a point, or the cell on the grid's edge nearest to it
// when the point lies outside; -1 for a point that is not finite.
int NearestCell(double x, double y);

// The cells of the range row by row, or with border only those on its edge.
void RectangleCells(const CellRange& range, bool border, std::vector<int>& cells);

// What a fill treats as alike: two empty slots (hardness 0), or two bricks
// of one colour and hardness, wherever each is drawn.
bool SameContent(const Brick& a, const Brick& b);

// The cells that a fill from `slot` reaches: the slot and every cell joined
// to it through cells side by side (not corner to corner) with the same
// content. Empty for a slot off the grid.
void FillCells(const BrickTable& table, int slot, std::vector<int>& cells);

// Mirror painting reflects about the stage's middle line, x = 180: column c
// and column 11 - c (counted from 0) are images of each other.
inline constexpr int MirrorAxisX = GridPixelWidth / 2;
constexpr int MirroredSlot(int slot) {
    return SlotOf(GridColumns - 1 - ColumnOf(slot), RowOf(slot));
}
// Appends the image of each cell that is not in the list already.
void AddMirroredCells(std::vector<int>& cells);

// What an edit puts into one slot.
struct CellChange {
    int slot;
    Brick brick;
    friend bool operator==(const CellChange&, const CellChange&) = default;
};

// A brick moved into a grid slot: its colour and hardness, in that cell's
// place and size. An empty slot stays empty (all fields zero).
Brick MovedBrick(const Brick& brick, int slot);

// Turns the content of the range over left to right or top to bottom: each
// cell takes what its image held. The changes name only the cells whose
// image is another cell.
enum class FlipAxis { LeftRight, TopBottom };
void FlipCells(const BrickTable& table, const CellRange& range, FlipAxis axis,
               std::vector<CellChange>& changes);

} // namespace dovrane
