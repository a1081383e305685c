/*
 * Builds, from the boxes, one packed array of box indices grouped by cell: start_ holds where each
 * cell's group begins and count_ how many are live. remove shrinks a group in place, and the
 * ball's lookups read the groups directly.
 */
#include "BrickGrid.h"

#include <algorithm>
#include <cmath>

namespace dovrane {

namespace {

// right and bottom are exclusive, hence the - 1: a box ending exactly on a cell border does not
// reach the next cell.
template <class F> void ForEachCell(const PixelBox& box, F&& f) {
    const int c0 = box.left / CellWidth, c1 = (box.right - 1) / CellWidth;
    const int r0 = box.top / CellHeight, r1 = (box.bottom - 1) / CellHeight;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            f(static_cast<std::size_t>(r * BrickGrid::Columns + c));
}

} // namespace

// Counts the boxes per cell, turns the counts into running starts, then fills each cell's group in
// box order. Indices are stored as 16 bits, so at most 65536 boxes fit.
BrickGrid::BrickGrid(const std::vector<PixelBox>& boxes)
    : start_(Columns * Rows + 1, 0), count_(Columns * Rows, 0) {
    for (const PixelBox& box : boxes)
        ForEachCell(box, [&](std::size_t cell) { ++count_[cell]; });
    for (std::size_t cell = 0; cell < count_.size(); ++cell)
        start_[cell + 1] = start_[cell] + count_[cell];
    entries_.resize(start_.back());
    // fill is the next free place of each cell, starting at that cell's start.
    std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        ForEachCell(boxes[i], [&](std::size_t cell) {
            entries_[fill[cell]++] = static_cast<std::uint16_t>(i);
        });
}

// The last live entry is moved into the removed one's place and the count drops, so order inside a
// cell is not kept. A box not found in a cell is skipped.
void BrickGrid::remove(int i, const PixelBox& box) {
    ForEachCell(box, [&](std::size_t cell) {
        const auto first = entries_.begin() + start_[cell];
        const auto last = first + count_[cell];
        const auto found = std::find(first, last, static_cast<std::uint16_t>(i));
        if (found == last)
            return;
        *found = *(last - 1);
        --count_[cell];
    });
}

int BrickGrid::ColumnAt(double x) {
    // x is clamped before the floor so the int cast cannot overflow; the result is clamped again
    // to a real column.
    return std::clamp(static_cast<int>(std::floor(std::clamp(x, 0.0, 1e6) / CellWidth)), 0,
                      Columns - 1);
}

int BrickGrid::RowAt(double y) {
    return std::clamp(static_cast<int>(std::floor(std::clamp(y, 0.0, 1e6) / CellHeight)), 0,
                      Rows - 1);
}

} // namespace dovrane
