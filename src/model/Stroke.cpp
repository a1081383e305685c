#include "Stroke.h"

#include "Geometry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace dovrane {

namespace {

constexpr std::int64_t FarOff = 100000;

// A point of the segment at parameter t = num / den (den > 0), exactly.
struct Fraction {
    std::int64_t num, den;
};

bool Less(const Fraction& a, const Fraction& b) {
    return a.num * b.den < b.num * a.den;
}
bool Equal(const Fraction& a, const Fraction& b) {
    return a.num * b.den == b.num * a.den;
}

// floor(a / b) for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

struct Segment {
    std::int64_t x0, y0, dx, dy;

    // The slot of the cell holding the point at t, or -1 off the grid.
    int SlotAt(const Fraction& t) const {
        const std::int64_t column = FloorDiv(x0 * t.den + dx * t.num, t.den * CellWidth);
        const std::int64_t row = FloorDiv(y0 * t.den + dy * t.num, t.den * CellHeight);
        if (column < 0 || column >= GridColumns || row < 0 || row >= GridRows)
            return -1;
        return SlotOf(static_cast<int>(column), static_cast<int>(row));
    }

    // The parameters at which the segment meets the grid lines at multiples
    // of `spacing` from 0 to `limit`, along one axis.
    static void Crossings(std::int64_t from, std::int64_t delta, int spacing, int limit,
                          std::vector<Fraction>& out) {
        if (delta == 0)
            return;
        const std::int64_t lo = std::min(from, from + delta), hi = std::max(from, from + delta);
        const std::int64_t first = std::max<std::int64_t>(0, FloorDiv(lo + spacing - 1, spacing));
        const std::int64_t last = std::min<std::int64_t>(limit / spacing, FloorDiv(hi, spacing));
        for (std::int64_t k = first; k <= last; ++k) {
            const std::int64_t num = k * spacing - from;
            out.push_back(delta > 0 ? Fraction{num, delta} : Fraction{-num, -delta});
        }
    }
};

void Add(std::vector<int>& cells, int slot) {
    if (slot >= 0 && std::find(cells.begin(), cells.end(), slot) == cells.end())
        cells.push_back(slot);
}

} // namespace

void CellsAlongSegment(double x0, double y0, double x1, double y1, std::vector<int>& cells) {
    cells.clear();
    const std::int64_t ax = RoundCoordinate(x0), ay = RoundCoordinate(y0);
    const std::int64_t bx = RoundCoordinate(x1), by = RoundCoordinate(y1);
    auto far = [](std::int64_t v) { return std::llabs(v) > FarOff; };
    if (far(ax) || far(ay) || far(bx) || far(by)) {
        Add(cells, CellIndex(x0, y0));
        Add(cells, CellIndex(x1, y1));
        return;
    }
    const Segment s{ax, ay, bx - ax, by - ay};
    std::vector<Fraction> events{{0, 1}, {1, 1}};
    Segment::Crossings(ax, s.dx, CellWidth, GridPixelWidth, events);
    Segment::Crossings(ay, s.dy, CellHeight, GridPixelHeight, events);
    std::sort(events.begin(), events.end(), Less);
    events.erase(std::unique(events.begin(), events.end(), Equal), events.end());
    // Between two crossings the segment stays in one cell: look at each
    // crossing and at the middle of each stretch between two.
    for (std::size_t i = 0; i < events.size(); ++i) {
        Add(cells, s.SlotAt(events[i]));
        if (i + 1 < events.size()) {
            const Fraction& a = events[i];
            const Fraction& b = events[i + 1];
            Add(cells, s.SlotAt({a.num * b.den + b.num * a.den, 2 * a.den * b.den}));
        }
    }
}

} // namespace dovrane
