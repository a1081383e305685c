// Where a window that Dovrane opens beside the editor goes: a question about
// rectangles alone, answered the same way for every such window and for a
// window that has to make room for a grown editor.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace dovrane {

// Pixels kept free between a placed window and each of the others.
inline constexpr int WindowGap = 16;

// What is on the screens when a window is placed; every rectangle is a
// window's frame, in screen coordinates.
struct PlacementScene {
    QList<QRect> screens;         // the available area of each screen
    QRect editor;                 // the editor's frame
    QRect canvas;                 // the editor's canvas
    std::optional<QRect> palette; // the palette's frame, while it shows
    QList<QRect> others;          // every other Dovrane window shown
};

// The top-left corner of the frame for a window of frame size `frame`: wholly
// on one screen's available area, WindowGap pixels clear of the editor, the
// palette and the other windows, and of such places the nearest to the
// editor (then the one whose corner is nearest the editor's, so that a window
// beside the editor lines up with its top). Where no such place exists, the
// place that covers the least of the canvas, then of the editor and the
// palette, then of the other windows. A window larger than a screen keeps its
// top-left corner on it.
QPoint PlaceWindow(const PlacementScene& scene, QSize frame);

// Whether a window at `frame` stands wholly on one screen's available area
// and WindowGap pixels clear of the editor, the palette and the other
// windows: a place that PlaceWindow gives when it finds one.
bool PlaceIsClear(const PlacementScene& scene, const QRect& frame);

// Whether a window's `frame` lies on the `screens` (their whole areas) well
// enough to be shown there: no larger than one of them, the middle of its top
// edge (where its title is) on one, and at least half of it on them. A place
// kept from a run with more or other screens may not; a window the person
// pushed partly off the screen does.
bool LiesOnScreens(const QList<QRect>& screens, const QRect& frame);

} // namespace dovrane
