#include "Brick.h"

#include "Module1.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dovrane {

std::int32_t RoundCoordinate(double v) {
    constexpr double limit = 1e9;
    if (!std::isfinite(v) || v < -limit || v > limit)
        return std::numeric_limits<std::int32_t>::min();
    double whole = std::floor(v);
    const double fraction = v - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return static_cast<std::int32_t>(whole);
}

bool IsInsideGrid(double x, double y) {
    const std::int32_t px = RoundCoordinate(x);
    const std::int32_t py = RoundCoordinate(y);
    return px >= 0 && px < GridPixelWidth && py >= 0 && py < GridPixelHeight;
}

std::int16_t CellIndex(double x, double y) {
    if (!IsInsideGrid(x, y))
        return -1;
    const std::int32_t column = RoundCoordinate(x) / CellWidth;
    const std::int32_t row = RoundCoordinate(y) / CellHeight;
    return static_cast<std::int16_t>(column + row * GridColumns);
}

void PlaceBrick(BrickTable& table, double x, double y) {
    const std::int16_t k = CellIndex(x, y);
    if (k < 0)
        return;
    Brick& b = table[static_cast<std::size_t>(k)];
    b.X = static_cast<std::int16_t>((k % GridColumns) * CellWidth);
    b.Y = static_cast<std::int16_t>((k / GridColumns) * CellHeight);
    b.Width = CellWidth;
    b.Height = CellHeight;
    b.Color = Module1::CurrentColor;
    b.Hardness = Module1::CurrentHardness;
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
    const std::int64_t x1 = std::int64_t{brick.X} + 1, y1 = std::int64_t{brick.Y} + 1;
    const std::int64_t x2 = std::int64_t{brick.X} + brick.Width - 1;
    const std::int64_t y2 = std::int64_t{brick.Y} + brick.Height - 1;
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

int BrickAt(const BrickTable& table, std::int64_t x, std::int64_t y) {
    for (int k = SlotCount - 1; k >= 0; --k) {
        const Brick& b = table[static_cast<std::size_t>(k)];
        if (b.Hardness != 0 && BoxOf(b).Contains(x, y))
            return k;
    }
    return -1;
}

} // namespace dovrane
