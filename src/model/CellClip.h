// A piece of a stage taken out of it: the bricks of a rectangle of cells,
// each at its column and row within the rectangle. Moving a selection, the
// clipboard and a paste carry one; its two text forms are what the
// clipboard holds.
#pragma once

#include "CellShapes.h"

#include <string>
#include <string_view>
#include <vector>

namespace dovrane {

struct ClipCell {
    int column = 0; // within the rectangle, from its left
    int row = 0;    // within the rectangle, from its top
    Brick brick;
    friend bool operator==(const ClipCell&, const ClipCell&) = default;
};

struct CellClip {
    int columns = 0; // the rectangle's size: 1..12 by 1..40
    int rows = 0;
    int originColumn = 0; // the grid cell its top-left cell was taken from
    int originRow = 0;
    std::vector<ClipCell> cells; // its bricks, row by row, each cell once
    friend bool operator==(const CellClip&, const CellClip&) = default;
};

// The bricks of the range (of the grid), as they are in the table.
CellClip CopyCells(const BrickTable& table, const CellRange& range);

// Moves a top-left cell the least distance that puts the whole rectangle on
// the grid.
void KeepOnGrid(const CellClip& clip, int& column, int& row);

// What placing the clip with its top-left cell at (column, row) does: each
// brick moves into the cell it lands on (MovedBrick); the cells between its
// bricks keep what they hold. Bricks that land off the grid are left out.
void PlaceClip(const CellClip& clip, int column, int row, std::vector<CellChange>& changes);

// What moving the bricks of the range so that its top-left cell comes to
// (column, row) does: the cells they leave become empty, then they land as
// PlaceClip places them. Applied in order, the changes give the result.
void MoveCells(const BrickTable& table, const CellRange& range, int column, int row,
               std::vector<CellChange>& changes);

// Turns the clip over within its rectangle.
void FlipClip(CellClip& clip, FlipAxis axis);

// The clipboard's own form (application/x-dovrane-cells): a first line
// "dovrane-cells 1", a line "columns,rows,originColumn,originRow", and one
// line "column,row,Hardness,Color,Height,Width,X,Y" per brick.
std::string FormatClip(const CellClip& clip);
// Reads that form back; false, leaving clip alone, unless the whole text is
// well formed: a size within the grid, every cell within the size and once.
bool ParseClip(std::string_view text, CellClip& clip);

// The clipboard's plain text: one stage record per brick, row by row, each
// ended with CR LF as in a stage file.
std::string ClipRecords(const CellClip& clip);
// Bricks from any text: every line that is one whole stage record of a
// brick (hardness not 0) counts, the other lines are passed over. Each brick
// goes to the cell nearest its X and Y counted from the least X and the least
// Y among them, whatever the order of the lines; bricks 12 columns or 40 rows
// or more from there are left out, and of two on one cell the later line's
// stays. The origin is the grid cell of that least X and Y. False, leaving
// clip alone, when no line holds a brick.
bool ClipFromRecords(std::string_view text, CellClip& clip);

} // namespace dovrane
