/*
 * Implements the one-gesture tools. ShapeTool sets button_ on a press, which marks a gesture in
 * progress. Each move then calls Reach again to rebuild the cells from the press point. Only the
 * release of that same button edits them, placing the brush for button 1 or erasing for button 2,
 * and Forget then clears the preview and state. FillTool finds its region in the current table on
 * the press and edits it at once.
 */
#include "ShapeTools.h"

#include "CellShapes.h"
#include "Stroke.h"
#include "ToolPreview.h"

#include <QCoreApplication>

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>

namespace dovrane {

ToolKind ShapeTool::Kind() const {
    switch (shape_) {
    case Shape::Line:
        return ToolKind::Line;
    case Shape::Rectangle:
        return ToolKind::Rectangle;
    case Shape::Border:
        break;
    }
    // Shape::Border, and any value the switch does not list, ends here and returns Border.
    return ToolKind::Border;
}

QString ShapeTool::StepName() const {
    switch (shape_) {
    case Shape::Line:
        return QCoreApplication::translate("dovrane::Tool", "直線");
    case Shape::Rectangle:
        return QCoreApplication::translate("dovrane::Tool", "四角形");
    case Shape::Border:
        break;
    }
    return QCoreApplication::translate("dovrane::Tool", "四角形の枠");
}

void ShapeTool::Press(ToolHost& host, const ToolEvent& event) {
    // A second press while a shape is in progress is ignored, and only buttons 1 and 2 start one.
    if (button_ != 0 || (event.button != 1 && event.button != 2))
        return;
    // A rectangle begins on a cell; a line may begin off the grid and cross it.
    if (shape_ != Shape::Line && CellIndex(event.x, event.y) < 0)
        return;
    button_ = event.button;
    brush_ = event.brush;
    startX_ = event.x;
    startY_ = event.y;
    Reach(host, event.x, event.y);
}

void ShapeTool::Move(ToolHost& host, const ToolEvent& event) {
    if (button_ != 0)
        Reach(host, event.x, event.y);
}

void ShapeTool::Release(ToolHost& host, const ToolEvent& event) {
    if (button_ == 0 || event.button != button_)
        return;
    Reach(host, event.x, event.y);
    // Only cells_ is edited here, never shown_, which may also hold mirror images.
    for (int k : cells_) {
        if (button_ == 1)
            host.Place(k, brush_);
        else
            host.Erase(k);
    }
    // Clearing button_ in Forget lets the next press begin a new shape.
    Forget(host);
}

void ShapeTool::Cancel(ToolHost& host) {
    Forget(host);
}

void ShapeTool::Reach(ToolHost& host, double x, double y) {
    // The old area is taken before the cells change, so the repaint covers both shapes; without
    // it, cells left behind by a shrinking shape would stay painted.
    const QRect before = CellsArea(shown_);
    if (shape_ == Shape::Line) {
        CellsAlongSegment(startX_, startY_, x, y, cells_);
    } else {
        // Dragged off the grid, the rectangle stops at its edge.
        const CellRange range = RangeBetween(CellIndex(startX_, startY_), NearestCell(x, y));
        RectangleCells(range, shape_ == Shape::Border, cells_);
    }
    shown_ = cells_;
    if (host.Mirrored())
        AddMirroredCells(shown_);
    host.UpdatePreview(before | CellsArea(shown_));
}

void ShapeTool::Forget(ToolHost& host) {
    // The area is repainted before shown_ is emptied, because afterwards it could no longer be
    // found.
    host.UpdatePreview(CellsArea(shown_));
    button_ = 0;
    cells_.clear();
    shown_.clear();
}

void ShapeTool::PaintPreview(QPainter& painter) const {
    for (int k : shown_)
        PaintCell(painter, k, button_, brush_);
}

QString FillTool::StepName() const {
    return QCoreApplication::translate("dovrane::Tool", "塗りつぶし");
}

void FillTool::Press(ToolHost& host, const ToolEvent& event) {
    if (event.button != 1 && event.button != 2)
        return;
    // The region is found before anything changes; the mirror images are
    // edited with it, whatever they held.
    FillCells(host.Table(), CellIndex(event.x, event.y), cells_);
    for (int k : cells_) {
        if (event.button == 1)
            host.Place(k, event.brush);
        else
            host.Erase(k);
    }
}

QString EyedropperTool::StepName() const {
    return QCoreApplication::translate("dovrane::Tool", "スポイト");
}

} // namespace dovrane
