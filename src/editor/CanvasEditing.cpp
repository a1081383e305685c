// Editing on the canvas: mouse strokes, the keyboard's cell cursor, and the
// tooltip that tells a brick's settings.
#include "Dovrane.h"

#include "Canvas.h"
#include "Colors.h"
#include "Stroke.h"

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <utility>

namespace dovrane {

void Dovrane::EditAlong(int button, double x0, double y0, double x1, double y1) {
    if (button != Canvas::LeftButton && button != Canvas::RightButton)
        return;
    // Every cell between the two positions, not only the cells where a move
    // is reported, so that a quick stroke leaves no holes. Points are rounded
    // to whole pixels first, so a fraction just short of the last column or
    // row cannot reach a cell beyond the grid.
    CellsAlongSegment(x0, y0, x1, y1, strokeCells_);
    for (int k : strokeCells_)
        EditSlot(button, k);
}

void Dovrane::EditSlot(int button, int slot) {
    const PixelBox cell = CellRect(slot);
    if (button == Canvas::LeftButton) {
        Stage->PlaceBrick(cell.left, cell.top); // shows at the next tick
    } else if (button == Canvas::RightButton) {
        // The cell and the grid lines around it take the background at once.
        Stage->EraseBrick(cell.left, cell.top);
        Picture1->FillBox(cell.left, cell.top, cell.right, cell.bottom, Picture1->BackColor());
        ScheduleRedraw(); // grid lines under the erase box come back
    }
}

void Dovrane::Picture1_MouseDown(int Button, int /*Shift*/, double X, double Y) {
    lastPointer_ = QPointF(X, Y);
    if (const int k = CellIndex(X, Y); k >= 0)
        MoveCursor(k); // the keyboard goes on from the cell clicked
    EditAlong(Button, X, Y, X, Y);
}

void Dovrane::Picture1_MouseMove(int Button, int /*Shift*/, double X, double Y) {
    const QPointF from = std::exchange(lastPointer_, QPointF(X, Y));
    EditAlong(Button, from.x(), from.y(), X, Y);
}

void Dovrane::Picture1_MouseUp(int /*Button*/, int /*Shift*/, double /*X*/, double /*Y*/) {
    // The stroke ends when the last button held is let go.
    if (Picture1->ButtonsHeld() == 0)
        Stage->EndStroke();
}

void Dovrane::MoveCursor(int slot) {
    cursorSlot_ = slot;
    const PixelBox cell = CellRect(slot);
    Picture1->SetCursorBox(QRect(QPoint(cell.left, cell.top), QPoint(cell.right, cell.bottom)));
}

void Dovrane::Picture1_KeyDown(int KeyCode, int Shift) {
    // The keyboard does what the mouse does, at the cell cursor: Space or
    // Enter a left click, Delete or BackSpace a right click, an arrow key
    // with Shift a drag with the left button (one step until Shift is let go).
    int column = ColumnOf(cursorSlot_);
    int row = RowOf(cursorSlot_);
    switch (KeyCode) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        column += KeyCode == Qt::Key_Left ? -1 : KeyCode == Qt::Key_Right ? 1 : 0;
        row += KeyCode == Qt::Key_Up ? -1 : KeyCode == Qt::Key_Down ? 1 : 0;
        column = std::clamp(column, 0, GridColumns - 1);
        row = std::clamp(row, 0, GridRows - 1);
        const bool drag = (Shift & 1) != 0;
        if (drag)
            EditSlot(Canvas::LeftButton, cursorSlot_);
        else
            Stage->EndStroke();
        MoveCursor(SlotOf(column, row));
        if (drag)
            EditSlot(Canvas::LeftButton, cursorSlot_);
        break;
    }
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
    case Qt::Key_Backspace: {
        // One step each, like a click.
        const bool erase = KeyCode == Qt::Key_Delete || KeyCode == Qt::Key_Backspace;
        Stage->EndStroke();
        EditSlot(erase ? Canvas::RightButton : Canvas::LeftButton, cursorSlot_);
        Stage->EndStroke();
        break;
    }
    default:
        break;
    }
}

void Dovrane::Picture1_KeyUp(int KeyCode, int /*Shift*/) {
    if (KeyCode == Qt::Key_Shift && Picture1->ButtonsHeld() == 0)
        Stage->EndStroke();
}

QString Dovrane::BrickToolTip(int x, int y) const {
    const int k = BrickAt(Stage->Table(), x, y);
    if (k < 0)
        return {};
    const Brick& b = Stage->Table()[static_cast<std::size_t>(k)];
    const QString colour = ColorName(b.Color).mid(1); // "RRGGBB"
    return QStringLiteral("硬さ %1　色 #%2　位置 (%3, %4)　大きさ %5×%6")
        .arg(QString::number(b.Hardness), colour, QString::number(b.X), QString::number(b.Y),
             QString::number(b.Width), QString::number(b.Height));
}

} // namespace dovrane
