/*
 * Rounds canvas coordinates to pixels and maps them to grid slots; rejection of non-finite or huge
 * values is folded into the rounding.
 */
#include "Geometry.h"

#include <cmath>
#include <limits>

namespace dovrane {

std::int32_t RoundCoordinate(double v) {
    constexpr double limit = 1e9;
    if (!std::isfinite(v) || v < -limit || v > limit)
        return std::numeric_limits<std::int32_t>::min();
    double whole = std::floor(v);
    const double fraction = v - whole;
    // Half to even: 359.5 has the odd floor 359 and rounds up, and -0.5 has the odd floor -1, so
    // it gives 0.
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
    return static_cast<std::int16_t>(
        SlotOf(RoundCoordinate(x) / CellWidth, RoundCoordinate(y) / CellHeight));
}

} // namespace dovrane
