#include "Placement.h"

#include <QRegion>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

namespace dovrane {

namespace {

using Area = std::int64_t;

Area Overlap(const QRect& a, const QRect& b) {
    const QRect both = a & b;
    return both.isEmpty() ? 0 : Area{both.width()} * both.height();
}

// The pixels between two spans along one axis, 0 where they meet or cross.
Area Apart(int begin, int end, int otherBegin, int otherEnd) {
    if (end <= otherBegin)
        return otherBegin - end;
    if (otherEnd <= begin)
        return begin - otherEnd;
    return 0;
}

// The window's left edges (or top edges) at which its overlap with the span
// [begin, end) starts or stops changing. The covered area is linear in the
// window's position between two of them, so the least of a sum of overlaps
// lies at one of these edges or at a screen's edge.
void AddBreaks(std::vector<int>& edges, int begin, int end, int extent) {
    edges.insert(edges.end(), {begin - extent, begin, end - extent, end});
}

} // namespace

QPoint PlaceWindow(const PlacementScene& scene, QSize frame) {
    const int width = std::max(1, frame.width());
    const int height = std::max(1, frame.height());
    const QRect& editor = scene.editor;
    if (scene.screens.isEmpty())
        return {editor.right() + 1 + WindowGap, editor.top()};

    std::vector<QRect> kept{editor}; // what is worst to cover, after the canvas
    if (scene.palette)
        kept.push_back(*scene.palette);
    std::vector<QRect> spaced; // every window, with the gap around it
    for (const QRect& r : kept)
        spaced.push_back(r.adjusted(-WindowGap, -WindowGap, WindowGap, WindowGap));
    for (const QRect& r : scene.others)
        spaced.push_back(r.adjusted(-WindowGap, -WindowGap, WindowGap, WindowGap));

    // Beside the editor, lined up with it, and every edge where a covered
    // area starts or stops changing.
    std::vector<int> lefts{editor.left(), editor.right() + 1 - width};
    std::vector<int> tops{editor.top(), editor.bottom() + 1 - height};
    const auto addBreaks = [&](const QRect& r) {
        AddBreaks(lefts, r.left(), r.right() + 1, width);
        AddBreaks(tops, r.top(), r.bottom() + 1, height);
    };
    addBreaks(scene.canvas);
    for (const QRect& r : kept)
        addBreaks(r);
    for (const QRect& r : scene.others)
        addBreaks(r);
    for (const QRect& r : spaced)
        addBreaks(r);

    // Smaller is better, field by field: a place clear of every window with
    // its gap, then what it covers, then how near it is to the editor.
    using Cost = std::tuple<bool, Area, Area, Area, Area, Area, Area, int, int>;
    std::optional<Cost> best;
    QPoint bestAt;
    for (const QRect& screen : scene.screens) {
        if (screen.isEmpty())
            continue;
        const int lastLeft = std::max(screen.left(), screen.right() + 1 - width);
        const int lastTop = std::max(screen.top(), screen.bottom() + 1 - height);
        std::vector<int> xs = lefts;
        xs.insert(xs.end(), {screen.left(), lastLeft});
        std::vector<int> ys = tops;
        ys.insert(ys.end(), {screen.top(), lastTop});
        for (int& x : xs)
            x = std::clamp(x, screen.left(), lastLeft);
        for (int& y : ys)
            y = std::clamp(y, screen.top(), lastTop);
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::sort(ys.begin(), ys.end());
        ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

        for (const int x : xs) {
            for (const int y : ys) {
                const QRect place(x, y, width, height);
                Area crowding = 0;
                for (const QRect& r : spaced)
                    crowding += Overlap(place, r);
                Area keptCovered = 0;
                for (const QRect& r : kept)
                    keptCovered += Overlap(place, r);
                Area othersCovered = 0;
                for (const QRect& r : scene.others)
                    othersCovered += Overlap(place, r);
                const Area dx = Apart(x, x + width, editor.left(), editor.right() + 1);
                const Area dy = Apart(y, y + height, editor.top(), editor.bottom() + 1);
                const Area cx = x - editor.left();
                const Area cy = y - editor.top();
                const Cost cost{crowding > 0,
                                Overlap(place, scene.canvas),
                                keptCovered,
                                othersCovered,
                                crowding,
                                dx * dx + dy * dy,
                                cx * cx + cy * cy,
                                y,
                                x};
                if (!best || cost < *best) {
                    best = cost;
                    bestAt = {x, y};
                }
            }
        }
    }
    if (!best)
        return {editor.right() + 1 + WindowGap, editor.top()};
    return bestAt;
}

bool PlaceIsClear(const PlacementScene& scene, const QRect& frame) {
    const auto apart = [&frame](const QRect& r) {
        return !frame.intersects(r.adjusted(-WindowGap, -WindowGap, WindowGap, WindowGap));
    };
    return std::any_of(scene.screens.begin(), scene.screens.end(),
                       [&frame](const QRect& s) { return s.contains(frame); }) &&
           apart(scene.editor) && (!scene.palette || apart(*scene.palette)) &&
           std::all_of(scene.others.begin(), scene.others.end(), apart);
}

bool LiesOnScreens(const QList<QRect>& screens, const QRect& frame) {
    if (frame.isEmpty())
        return false;
    const QPoint title(frame.left() + frame.width() / 2, frame.top());
    bool fits = false;
    bool titled = false;
    QRegion covered;
    for (const QRect& screen : screens) {
        fits = fits || (frame.width() <= screen.width() && frame.height() <= screen.height());
        titled = titled || screen.contains(title);
        covered += screen;
    }
    Area shown = 0;
    for (const QRect& part : QRegion(frame).intersected(covered))
        shown += Area{part.width()} * part.height();
    return fits && titled && 2 * shown >= Area{frame.width()} * frame.height();
}

} // namespace dovrane
