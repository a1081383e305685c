/*
 * Edits and queries the slot table: placing and erasing map a point to a slot through CellIndex,
 * and BoxOf gives the inclusive pixel box that ClipBox, BehindRightWall and BrickAt all work from.
 */
#include "Brick.h"

#include <algorithm>

namespace dovrane {

Brick PlacedBrick(int slot, const Brush& brush) {
    const PixelBox cell = CellRect(slot);
    return {static_cast<std::int16_t>(cell.left),
            static_cast<std::int16_t>(cell.top),
            static_cast<std::uint8_t>(cell.right - cell.left),
            static_cast<std::uint8_t>(cell.bottom - cell.top),
            brush.Color,
            brush.Hardness};
}

void PlaceBrick(BrickTable& table, double x, double y, const Brush& brush) {
    const std::int16_t k = CellIndex(x, y);
    // A negative index means the point is off the grid.
    if (k < 0)
        return;
    table[static_cast<std::size_t>(k)] = PlacedBrick(k, brush);
}

void EraseBrick(BrickTable& table, double x, double y) {
    const std::int16_t k = CellIndex(x, y);
    if (k < 0)
        return;
    table[static_cast<std::size_t>(k)] = Brick{};
}

void ClearAllBricks(BrickTable& table) {
    for (int k = 0; k < GridCellCount; ++k)
        table[static_cast<std::size_t>(k)] = Brick{};
}

PaintedBox BoxOf(const Brick& brick) {
    // X = 30 with Width = 30 paints columns 31..59; the 64-bit sums keep every corner exact.
    const std::int64_t x1 = std::int64_t{brick.X} + 1, y1 = std::int64_t{brick.Y} + 1;
    const std::int64_t x2 = std::int64_t{brick.X} + brick.Width - 1;
    const std::int64_t y2 = std::int64_t{brick.Y} + brick.Height - 1;
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

PixelBox ClipBox(const PaintedBox& box, const PixelBox& area) {
    const std::int64_t left = std::max<std::int64_t>(box.left, area.left);
    const std::int64_t top = std::max<std::int64_t>(box.top, area.top);
    // The painted right and bottom are included, so adding 1 turns them into exclusive bounds like
    // the area's.
    const std::int64_t right = std::min<std::int64_t>(box.right + 1, area.right);
    const std::int64_t bottom = std::min<std::int64_t>(box.bottom + 1, area.bottom);
    if (left >= right || top >= bottom)
        return {};
    // Each coordinate now lies within the area, so the casts to int keep its value.
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
            static_cast<int>(bottom)};
}

bool BehindRightWall(const Brick& brick) {
    const PaintedBox b = BoxOf(brick);
    // X = 359 with Width 2 paints only column 360 and counts, provided the box also reaches the
    // grid's rows.
    return b.left == GridPixelWidth && b.top <= GridPixelHeight && b.bottom >= 0;
}

int BrickAt(const BrickTable& table, std::int64_t x, std::int64_t y) {
    // Scanning down from the top slot returns the brick painted last at that pixel; empty slots
    // never match.
    for (int k = SlotCount - 1; k >= 0; --k) {
        const Brick& b = table[static_cast<std::size_t>(k)];
        if (b.Hardness != 0 && BoxOf(b).Contains(x, y))
            return k;
    }
    return -1;
}

} // namespace dovrane
