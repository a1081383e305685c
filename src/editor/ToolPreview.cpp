/*
 * Turns cell slots and ranges into canvas pixel rectangles and paints tool previews over them.
 * Cells are filled inset by one pixel so the grid lines between them stay visible, and outlines
 * are drawn in device pixels.
 */
#include "ToolPreview.h"

#include "Colors.h"
#include "StageRender.h"

#include <QPainter>

namespace dovrane {

QRect CellArea(int slot) {
    const PixelBox r = CellRect(slot);
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

QRect RangeArea(const CellRange& range) {
    if (range.Empty())
        return {};
    // The two corner cells bound the range, so the union of their areas covers every cell between
    // them. An empty range gives an empty QRect.
    return CellArea(SlotOf(range.left, range.top)) | CellArea(SlotOf(range.right, range.bottom));
}

QRect CellsArea(const std::vector<int>& cells) {
    QRect area;
    for (int k : cells)
        area |= CellArea(k);
    return area;
}

void PaintBrick(QPainter& painter, int slot, std::int32_t color) {
    painter.fillRect(CellArea(slot).adjusted(1, 1, -1, -1), ToQColor(color));
}

void PaintCell(QPainter& painter, int slot, int button, const Brush& brush) {
    PaintBrick(painter, slot, button == 1 ? brush.Color : StageBackColor);
}

void PaintOutline(QPainter& painter, const CellRange& range) {
    if (range.Empty())
        return;
    // One screen pixel wide along the edges of the cells, at any zoom.
    const QRect box = painter.transform()
                          .mapRect(QRectF(RangeArea(range)))
                          .toAlignedRect()
                          .adjusted(0, 0, -1, -1);
    painter.save();
    // The box is already mapped to device pixels, so the transform is dropped before drawing. A
    // zero-width pen draws one pixel wide, and the dashes show the white under them.
    painter.resetTransform();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 0));
    painter.drawRect(box);
    painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
    painter.drawRect(box);
    painter.restore();
}

} // namespace dovrane
