#include "EditingController.h"

#include "Canvas.h"
#include "PenTool.h"
#include "StageDocument.h"

#include <QPainter>
#include <QRect>

#include <algorithm>
#include <utility>

namespace dovrane {

namespace {
// A cell with the grid lines on its far sides: the box that erasing clears
// and that the keyboard cursor outlines.
QRect CellWithLines(int slot) {
    const PixelBox r = CellRect(slot);
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}
} // namespace

EditingController::EditingController(StageDocument& document, Canvas& canvas,
                                     std::function<Brush()> brush, QObject* parent)
    : QObject(parent), document_(document), canvas_(canvas), brush_(std::move(brush)),
      tool_(std::make_unique<PenTool>()) {
    connect(&canvas_, &Canvas::MouseDown, this, &EditingController::MouseDown);
    connect(&canvas_, &Canvas::MouseMove, this, &EditingController::MouseMove);
    connect(&canvas_, &Canvas::MouseUp, this, &EditingController::MouseUp);
    connect(&canvas_, &Canvas::KeyDown, this, &EditingController::KeyDown);
    connect(&canvas_, &Canvas::KeyUp, this, &EditingController::KeyUp);
    // Open, Clear All, undo and redo close the stroke in progress first, so
    // that it stays one step of its own.
    connect(&document_, &StageDocument::StrokeMustEnd, this, &EditingController::EndStroke);
    canvas_.SetOverlay([this](QPainter& painter) { tool_->PaintPreview(painter); });
    MoveCursor(0);
}

// The window's children go in the order they were made: the canvas before
// the controller, which therefore never paints over a canvas that is gone
// and must not touch it here.
EditingController::~EditingController() = default;

void EditingController::SetTool(std::unique_ptr<Tool> tool) {
    if (gesture_) {
        tool_->Cancel(*this);
        EndStroke();
        gesture_ = false;
    }
    tool_ = std::move(tool);
}

ToolEvent EditingController::EventAt(int button, double x, double y) {
    ToolEvent event;
    event.button = button;
    event.brush = gestureBrush_;
    event.fromX = lastPointer_.x();
    event.fromY = lastPointer_.y();
    event.x = x;
    event.y = y;
    lastPointer_ = QPointF(x, y);
    return event;
}

void EditingController::MouseDown(int button, int /*shift*/, double x, double y) {
    // A press with no other button held begins a gesture, also when the
    // release of the last one never came (it ended outside the window).
    if (canvas_.ButtonsHeld() == button || !gesture_) {
        if (gesture_)
            EndStroke();
        gesture_ = true;
        gestureBrush_ = brush_();
    }
    if (const int k = CellIndex(x, y); k >= 0)
        MoveCursor(k); // the keyboard goes on from the cell clicked
    lastPointer_ = QPointF(x, y);
    tool_->Press(*this, EventAt(button, x, y));
}

void EditingController::MouseMove(int button, int /*shift*/, double x, double y) {
    if (!gesture_) {
        lastPointer_ = QPointF(x, y);
        return;
    }
    tool_->Move(*this, EventAt(button, x, y));
}

void EditingController::MouseUp(int button, int /*shift*/, double x, double y) {
    if (!gesture_)
        return;
    tool_->Release(*this, EventAt(button, x, y));
    // The gesture ends when the last button held is let go.
    if (canvas_.ButtonsHeld() == 0) {
        EndStroke();
        gesture_ = false;
    }
}

void EditingController::EndStroke() {
    document_.EndStroke(tool_->StepName());
}

void EditingController::MoveCursor(int slot) {
    cursorSlot_ = slot;
    canvas_.SetCursorBox(CellWithLines(slot));
}

void EditingController::KeyDown(int key, int shift) {
    // The keyboard does what the pen does, at the cell cursor, whatever the
    // tool: Space or Enter a left click, Delete or BackSpace a right click,
    // an arrow key with Shift a drag with the left button (one step until
    // Shift is let go).
    int column = ColumnOf(cursorSlot_);
    int row = RowOf(cursorSlot_);
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        column += key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
        row += key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
        column = std::clamp(column, 0, GridColumns - 1);
        row = std::clamp(row, 0, GridRows - 1);
        const bool drag = (shift & 1) != 0;
        if (drag)
            Place(cursorSlot_, brush_());
        else
            EndStroke();
        MoveCursor(SlotOf(column, row));
        if (drag)
            Place(cursorSlot_, brush_());
        canvas_.ShowCursor();
        break;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // One step each, like a click.
        EndStroke();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
            Erase(cursorSlot_);
        else
            Place(cursorSlot_, brush_());
        EndStroke();
        canvas_.ShowCursor();
        break;
    case Qt::Key_Escape:
        if (gesture_)
            tool_->Cancel(*this);
        break;
    default:
        break;
    }
}

void EditingController::KeyUp(int key, int /*shift*/) {
    if (key == Qt::Key_Shift && !gesture_)
        EndStroke();
}

const BrickTable& EditingController::Table() const {
    return document_.Table();
}

void EditingController::Place(int slot, const Brush& brush) {
    document_.SetSlot(slot, PlacedBrick(slot, brush)); // shows at the next tick
}

void EditingController::Erase(int slot) {
    document_.SetSlot(slot, Brick{});
    // The cell and the grid lines around it take the background at once;
    // the next tick brings back the grid lines and anything else drawn there.
    const QRect box = CellWithLines(slot);
    canvas_.FillBox(box.left(), box.top(), box.right(), box.bottom(), canvas_.BackColor());
    emit CanvasPainted();
}

void EditingController::UpdatePreview(const QRect& area) {
    canvas_.UpdateArea(area);
}

} // namespace dovrane
