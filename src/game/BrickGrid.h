// A uniform grid over the brick area that lists, per cell, the bricks whose
// box covers it, so that the ball looks only at the bricks near its path.
#pragma once

#include "Geometry.h"

#include <cstdint>
#include <vector>

namespace dovrane {

class BrickGrid {
  public:
    // The stage's cells, one row more to cover the canvas's last row, y = 400.
    static constexpr int Columns = GridColumns;                               // 12: 360 px
    static constexpr int Rows = (CanvasHeight + CellHeight - 1) / CellHeight; // 41: 410 px

    // Registers box i in every cell it covers. Every box must be non-empty
    // and lie within [0, 360) x [0, 410).
    explicit BrickGrid(const std::vector<PixelBox>& boxes);

    // Takes box i out of the cells of `box` (the box it was registered with).
    void remove(int i, const PixelBox& box);

    // Calls f(i) for every box registered in a cell that meets the closed
    // rectangle [x0, x1] x [y0, y1]; a box covering several such cells is
    // reported once per cell.
    template <class F> void forEachNear(double x0, double y0, double x1, double y1, F&& f) const {
        if (!(x1 >= 0 && y1 >= 0 && x0 < Columns * CellWidth && y0 < Rows * CellHeight))
            return;
        const int c0 = ColumnAt(x0), c1 = ColumnAt(x1);
        const int r0 = RowAt(y0), r1 = RowAt(y1);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                const auto cell = static_cast<std::size_t>(r * Columns + c);
                const std::uint32_t first = start_[cell];
                const std::uint32_t end = first + count_[cell];
                for (std::uint32_t e = first; e < end; ++e)
                    f(static_cast<int>(entries_[e]));
            }
        }
    }

  private:
    static int ColumnAt(double x);
    static int RowAt(double y);

    std::vector<std::uint32_t> start_; // first entry of each cell
    std::vector<std::uint32_t> count_; // live entries of each cell
    std::vector<std::uint16_t> entries_;
};

} // namespace dovrane
