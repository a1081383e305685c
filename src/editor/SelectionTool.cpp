/*
 * Handles the selection tool's pointer and key input. A press inside the selection lifts a copy of
 * its bricks for a move; elsewhere it starts a range from an anchor cell. Move follows the pointer
 * and Release commits. A floating paste sits in lifted_ at liftedColumn_/liftedRow_ until
 * PlaceFloating writes it. What the tool draws is refreshed through Repaint, and cell edits go as
 * CellChange lists through Apply, one host Put per change in list order.
 */
#include "SelectionTool.h"

#include "ToolPreview.h"

#include <QCoreApplication>
#include <QPainter>

#include <vector>

namespace dovrane {

namespace {
void Apply(ToolHost& host, const std::vector<CellChange>& changes) {
    for (const CellChange& c : changes)
        host.Put(c.slot, c.brick);
}
} // namespace

QString SelectionTool::StepName() const {
    return step_;
}

void SelectionTool::Press(ToolHost& host, const ToolEvent& event) {
    // Only button 1 starts a gesture, and never while a drag is already going.
    if (event.button != 1 || drag_ != Drag::None)
        return;
    if (floating_) {
        // A click places the paste with its top-left cell where it is clicked.
        if (const int k = NearestCell(event.x, event.y); k >= 0) {
            Lift(host, ColumnOf(k), RowOf(k));
            PlaceFloating(host);
        }
        return;
    }
    const int k = CellIndex(event.x, event.y);
    if (k < 0)
        return;
    anchor_ = k;
    // The bricks are copied into lifted_ and shown at the selection's own top-left, so nothing
    // moves until the pointer does.
    if (selected_.Contains(ColumnOf(k), RowOf(k))) {
        drag_ = Drag::Moving;
        step_ = QCoreApplication::translate("dovrane::Tool", "移動");
        lifted_ = Copy(host.Table());
        Lift(host, selected_.left, selected_.top);
    } else {
        // Outside the selection a new one-cell range starts at k; Move grows it from anchor_.
        drag_ = Drag::Selecting;
        step_ = QCoreApplication::translate("dovrane::Tool", "範囲選択");
        Select(host, RangeBetween(k, k));
    }
}

void SelectionTool::Move(ToolHost& host, const ToolEvent& event) {
    const int k = NearestCell(event.x, event.y);
    if (k < 0)
        return;
    if (drag_ == Drag::Selecting)
        Select(host, RangeBetween(anchor_, k));
    else if (drag_ == Drag::Moving)
        Lift(host, selected_.left + ColumnOf(k) - ColumnOf(anchor_),
             selected_.top + RowOf(k) - RowOf(anchor_));
}

void SelectionTool::Release(ToolHost& host, const ToolEvent& event) {
    if (event.button != 1 || drag_ == Drag::None)
        return;
    // Running Move again makes the release point count even if no move event reported it.
    Move(host, event);
    if (drag_ == Drag::Moving)
        MoveToLifted(host);
    drag_ = Drag::None;
}

void SelectionTool::Cancel(ToolHost& host) {
    // A move stops where it began; a selection being drawn goes.
    const Drag drag = drag_;
    // drag_ is cleared before Repaint, so Repaint outlines selected_ instead of the lifted range,
    // and the dragged bricks are shown back where they began.
    drag_ = Drag::None;
    if (drag == Drag::Selecting)
        Select(host, CellRange{});
    else
        Repaint(host);
}

void SelectionTool::Hover(ToolHost& host, double x, double y) {
    if (!floating_)
        return;
    if (const int k = NearestCell(x, y); k >= 0)
        Lift(host, ColumnOf(k), RowOf(k));
}

bool SelectionTool::TakesKey(int key, int shift) const {
    switch (key) {
    case Qt::Key_Escape:
        return floating_ || HasSelection();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return floating_;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return shift == 2 && (floating_ || HasSelection());
    default:
        return false;
    }
}

void SelectionTool::Key(ToolHost& host, int key, int /*shift*/) {
    switch (key) {
    case Qt::Key_Escape:
        Drop(host);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        PlaceFloating(host);
        break;
    default:
        // Only keys that TakesKey accepted arrive here; what is left is an arrow, turned into a
        // one-cell step: Left gives (-1, 0), Down gives (0, 1).
        MoveBy(host,
               key == Qt::Key_Left    ? -1
               : key == Qt::Key_Right ? 1
                                      : 0,
               key == Qt::Key_Up     ? -1
               : key == Qt::Key_Down ? 1
                                     : 0);
        break;
    }
}

void SelectionTool::Delete(ToolHost& host) {
    std::vector<int> cells;
    // Each selected cell gets an empty Brick; the selection itself stays.
    RectangleCells(selected_, false, cells);
    for (int k : cells)
        host.Put(k, Brick{});
}

bool SelectionTool::Flip(ToolHost& host, FlipAxis axis) {
    if (floating_) {
        // A floating paste is flipped only in lifted_; the stage changes when it is placed.
        FlipClip(lifted_, axis);
        Repaint(host);
        return true;
    }
    if (!HasSelection())
        return false;
    std::vector<CellChange> changes;
    FlipCells(host.Table(), selected_, axis, changes);
    Apply(host, changes);
    return true;
}

void SelectionTool::Float(ToolHost& host, const CellClip& clip, int column, int row) {
    drag_ = Drag::None;
    floating_ = true;
    lifted_ = clip;
    // With the selection empty, HasSelection is false while the paste floats; Esc and the arrows
    // are still taken through floating_.
    selected_ = CellRange{};
    Lift(host, column, row);
    host.NoteSelection();
}

void SelectionTool::PlaceFloating(ToolHost& host) {
    if (!floating_)
        return;
    std::vector<CellChange> changes;
    PlaceClip(lifted_, liftedColumn_, liftedRow_, changes);
    Apply(host, changes);
    // floating_ is cleared before Select, so Repaint outlines the placed range rather than the
    // floating bricks.
    floating_ = false;
    step_ = QCoreApplication::translate("dovrane::Tool", "貼り付け");
    Select(host, LiftedRange());
}

void SelectionTool::Drop(ToolHost& host) {
    if (floating_) {
        floating_ = false;
        Repaint(host);
    } else {
        Select(host, CellRange{});
    }
}

void SelectionTool::MoveBy(ToolHost& host, int columns, int rows) {
    step_ = QCoreApplication::translate("dovrane::Tool", "移動");
    if (floating_) {
        Lift(host, liftedColumn_ + columns, liftedRow_ + rows);
    } else if (HasSelection()) {
        // A keyboard move runs as a whole drag at once: copy, show at the offset, then commit.
        lifted_ = Copy(host.Table());
        Lift(host, selected_.left + columns, selected_.top + rows);
        MoveToLifted(host);
    }
}

void SelectionTool::Select(ToolHost& host, const CellRange& range) {
    selected_ = range;
    Repaint(host);
    host.NoteSelection();
}

void SelectionTool::Lift(ToolHost& host, int column, int row) {
    KeepOnGrid(lifted_, column, row);
    liftedColumn_ = column;
    liftedRow_ = row;
    Repaint(host);
}

void SelectionTool::MoveToLifted(ToolHost& host) {
    drag_ = Drag::None;
    // Bricks set down where they came from change no cell, so no edit is made; only the preview is
    // redrawn.
    if (liftedColumn_ == selected_.left && liftedRow_ == selected_.top) {
        Repaint(host);
        return;
    }
    std::vector<CellChange> changes;
    MoveCells(host.Table(), selected_, liftedColumn_, liftedRow_, changes);
    Apply(host, changes);
    Select(host, LiftedRange());
}

CellRange SelectionTool::LiftedRange() const {
    // Right and bottom are inclusive: a three-column clip at column 4 spans columns 4 to 6.
    return {liftedColumn_, liftedRow_, liftedColumn_ + lifted_.columns - 1,
            liftedRow_ + lifted_.rows - 1};
}

void SelectionTool::Repaint(ToolHost& host) {
    const QRect area = RangeArea(floating_ || drag_ == Drag::Moving ? LiftedRange() : selected_);
    // The union with painted_ makes the host redraw the old area too, so the previous outline is
    // erased.
    host.UpdatePreview(painted_ | area);
    painted_ = area;
}

void SelectionTool::PaintPreview(QPainter& painter) const {
    if (!floating_ && drag_ != Drag::Moving) {
        PaintOutline(painter, selected_);
        return;
    }
    for (const ClipCell& cell : lifted_.cells) {
        const int column = liftedColumn_ + cell.column, row = liftedRow_ + cell.row;
        // Clip cells that fall off the grid are not drawn, but the outline of the whole clip still
        // is.
        if (IsGridCell(column, row))
            PaintBrick(painter, SlotOf(column, row), cell.brick.Color);
    }
    PaintOutline(painter, LiftedRange());
}

} // namespace dovrane
