// The cells that a drag passes through between two reported pointer
// positions, so that a quick stroke leaves no holes.
#pragma once

#include <vector>

namespace dovrane {

// Fills `cells` with the slots of every grid cell that the straight segment
// from (x0, y0) to (x1, y1) passes through, in the order the segment meets
// them, each once. Both ends are first rounded to whole pixels, as CellIndex
// rounds a point. A cell counts when a point of the segment lies in it; a
// cell covers 30c <= x < 30c + 30 and 10r <= y < 10r + 10, so a segment
// that runs exactly through a cell corner crosses only the cells on either
// side of it that it enters. The part of the segment outside the grid gives
// no cell. An end farther than 100,000 pixels off (no pointer gets there)
// gives no segment: only the cells of the ends themselves count.
void CellsAlongSegment(double x0, double y0, double x1, double y1, std::vector<int>& cells);

} // namespace dovrane
