// What the tools draw over the canvas while a gesture is in progress: cells
// as they would be after it, and the dashed outline of a selection. All in
// canvas image pixels; none of it enters the kept image.
#pragma once

#include "Brick.h"
#include "CellShapes.h"

#include <QRect>

#include <vector>

class QPainter;

namespace dovrane {

// The pixels of a cell with the grid lines on its far sides, and of a
// range of cells so.
QRect CellArea(int slot);
QRect RangeArea(const CellRange& range);
// The smallest rectangle that holds the areas of all the cells.
QRect CellsArea(const std::vector<int>& cells);

// A cell as a placing gesture (button 1) would leave it, a brick of the
// brush's colour, or as an erasing one (button 2) would, empty.
void PaintCell(QPainter& painter, int slot, int button, const Brush& brush);
// A brick of the colour in the cell, as the redraw draws one.
void PaintBrick(QPainter& painter, int slot, std::int32_t color);
// A dashed outline around the range: white under black, so that it shows on
// any colour, one screen pixel wide whatever the painter's scale.
void PaintOutline(QPainter& painter, const CellRange& range);

} // namespace dovrane
