#include "EditingController.h"

#include "Canvas.h"
#include "CellShapes.h"
#include "StageDocument.h"
#include "ToolPreview.h"

#include <QCursor>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace dovrane {

EditingController::EditingController(StageDocument& document, Canvas& canvas,
                                     std::function<Brush()> brush, std::unique_ptr<Tool> tool,
                                     QObject* parent)
    : QObject(parent), document_(document), canvas_(canvas), brush_(std::move(brush)),
      tool_(std::move(tool)) {
    connect(&canvas_, &Canvas::MouseDown, this, &EditingController::MouseDown);
    connect(&canvas_, &Canvas::MouseMove, this, &EditingController::MouseMove);
    connect(&canvas_, &Canvas::MouseUp, this, &EditingController::MouseUp);
    connect(&canvas_, &Canvas::KeyDown, this, &EditingController::KeyDown);
    connect(&canvas_, &Canvas::KeyUp, this, &EditingController::KeyUp);
    // Open, Clear All, undo and redo close the stroke in progress first, so
    // that it stays one step of its own.
    connect(&document_, &StageDocument::StrokeMustEnd, this, [this] { EndStroke(); });
    canvas_.SetOverlay([this](QPainter& painter) { PaintOverlay(painter); });
    // The pointer's moves with no button held reach the tools too: a
    // floating paste follows it.
    canvas_.setMouseTracking(true);
    MoveCursor(0);
}

// The window's children go in the order they were made: the canvas before
// the controller, which therefore never paints over a canvas that is gone
// and must not touch it here.
EditingController::~EditingController() = default;

void EditingController::SetTool(std::unique_ptr<Tool> tool) {
    if (gesture_)
        DropGesture();
    tool_ = std::move(tool);
    // Whatever the last tool drew over the canvas goes with it.
    canvas_.UpdateArea(QRect(0, 0, CanvasWidth, CanvasHeight));
    emit SelectionChanged();
}

void EditingController::SetMirror(bool on) {
    mirror_ = on;
    canvas_.UpdateArea(QRect(MirrorAxisX, 0, 1, CanvasHeight));
}

void EditingController::Edit(const QString& step, const std::function<void(ToolHost&)>& edit) {
    const Canvas::UpdateBatch batch(canvas_);
    OneStep([&] { edit(*this); }, [&step] { return step; });
}

int EditingController::PointerCell() const {
    const QPoint p = canvas_.mapFromGlobal(QCursor::pos());
    if (!canvas_.isVisible() || !canvas_.rect().contains(p))
        return -1;
    const QPoint client = p - canvas_.ClientOrigin();
    return CellIndex(client.x(), client.y());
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

void EditingController::MouseDown(int button, int shift, double x, double y) {
    const Canvas::UpdateBatch batch(canvas_);
    // A press with no other button held begins a gesture, also when the
    // release of the last one never came (it ended outside the window).
    const bool begins = canvas_.ButtonsHeld() == button || !gesture_;
    if (begins) {
        if (gesture_)
            DropGesture();
        gesture_ = true;
        gestureBrush_ = brush_();
        // Ctrl+click takes the brick's settings with any tool.
        picking_ = button == Canvas::LeftButton && (shift & 2) != 0 ? Picking::CtrlClick
                   : tool_->Picks()                                 ? Picking::Tool
                                                                    : Picking::None;
    }
    if (const int k = CellIndex(x, y); k >= 0)
        MoveCursor(k); // the keyboard goes on from the cell clicked
    lastPointer_ = QPointF(x, y);
    // A Ctrl+click picks at the press that begins it, a tool that picks at
    // each press of the left or right button.
    if (picking_ == Picking::CtrlClick) {
        if (begins)
            PickBrushAt(x, y);
        return;
    }
    if (picking_ == Picking::None)
        tool_->Press(*this, EventAt(button, x, y));
    else if (button == Canvas::LeftButton || button == Canvas::RightButton)
        PickBrushAt(x, y);
    if (begins)
        gestureStep_ = tool_->StepName();
}

void EditingController::MouseMove(int button, int /*shift*/, double x, double y) {
    // A move with no button held ends a gesture whose release went elsewhere
    // (to a message box that opened during it): what it has not yet put into
    // the stage is dropped.
    if (gesture_ && button == 0)
        DropGesture();
    if (!gesture_ || picking_ != Picking::None) {
        lastPointer_ = QPointF(x, y);
        if (!gesture_)
            tool_->Hover(*this, x, y);
        return;
    }
    const Canvas::UpdateBatch batch(canvas_);
    tool_->Move(*this, EventAt(button, x, y));
}

void EditingController::MouseUp(int button, int /*shift*/, double x, double y) {
    if (!gesture_)
        return;
    const Canvas::UpdateBatch batch(canvas_);
    if (picking_ != Picking::None)
        lastPointer_ = QPointF(x, y);
    else
        tool_->Release(*this, EventAt(button, x, y));
    // The gesture ends when the last button held is let go.
    if (canvas_.ButtonsHeld() == 0)
        EndGesture();
}

void EditingController::DropGesture() {
    if (picking_ == Picking::None)
        tool_->Cancel(*this);
    EndGesture();
}

void EditingController::EndGesture() {
    EndStroke();
    gesture_ = false;
    picking_ = Picking::None;
}

void EditingController::PickBrushAt(double x, double y) {
    const std::int32_t px = RoundCoordinate(x), py = RoundCoordinate(y);
    if (px == INT32_MIN || py == INT32_MIN)
        return;
    const BrickTable& table = document_.Table();
    const int k = BrickAt(table, px, py);
    if (k < 0)
        return;
    const Brick& b = table[static_cast<std::size_t>(k)];
    emit BrushPicked(Brush{b.Color, std::clamp<std::uint8_t>(b.Hardness, 1, MaxHardness)});
}

void EditingController::OneStep(const std::function<void()>& edit,
                                const std::function<QString()>& name) {
    EndStroke();
    edit();
    document_.EndStroke(name());
}

void EditingController::EndStroke() {
    document_.EndStroke(gesture_ ? gestureStep_ : CellEditStepName());
}

void EditingController::MoveCursor(int slot) {
    cursorSlot_ = slot;
    canvas_.SetCursorBox(CellArea(slot));
}

void EditingController::KeyDown(int key, int shift) {
    const Canvas::UpdateBatch batch(canvas_);
    if (key == Qt::Key_Escape && gesture_) {
        if (picking_ == Picking::None)
            tool_->Cancel(*this);
        return;
    }
    // The tool's own keys: Esc, Enter and Ctrl with the arrows while there
    // is a selection or a paste to act on.
    if (!gesture_ && tool_->TakesKey(key, shift)) {
        OneStep([&] { tool_->Key(*this, key, shift); }, [this] { return tool_->StepName(); });
        return;
    }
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
        OneStep(
            [&] {
                if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
                    Erase(cursorSlot_);
                else
                    Place(cursorSlot_, brush_());
            },
            CellEditStepName);
        canvas_.ShowCursor();
        break;
    default:
        break;
    }
}

void EditingController::KeyUp(int key, int /*shift*/) {
    if (key == Qt::Key_Shift && !gesture_)
        EndStroke();
}

void EditingController::PaintOverlay(QPainter& painter) const {
    tool_->PaintPreview(painter);
    if (mirror_) {
        painter.setPen(QPen(Qt::red, 0));
        painter.drawLine(MirrorAxisX, 0, MirrorAxisX, CanvasHeight - 1);
    }
}

const BrickTable& EditingController::Table() const {
    return document_.Table();
}

void EditingController::Place(int slot, const Brush& brush) {
    if (!IsGridSlot(slot))
        return;
    Put(slot, PlacedBrick(slot, brush)); // shows at the next tick
    if (mirror_)
        Put(MirroredSlot(slot), PlacedBrick(MirroredSlot(slot), brush));
}

void EditingController::Erase(int slot) {
    if (!IsGridSlot(slot))
        return;
    Put(slot, Brick{});
    if (mirror_)
        Put(MirroredSlot(slot), Brick{});
}

void EditingController::Put(int slot, const Brick& brick) {
    if (!IsGridSlot(slot))
        return;
    document_.SetSlot(slot, brick);
    if (brick.Hardness != 0)
        return; // a brick shows at the next tick
    // An emptied cell and the grid lines around it take the background at
    // once; the next tick brings back the grid lines and anything else drawn
    // there.
    const QRect box = CellArea(slot);
    canvas_.FillBox(box.left(), box.top(), box.right(), box.bottom(), canvas_.BackColor());
    emit CanvasPainted();
}

void EditingController::NoteSelection() {
    emit SelectionChanged();
}

void EditingController::UpdatePreview(const QRect& area) {
    canvas_.UpdateArea(area);
}

} // namespace dovrane
