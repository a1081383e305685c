// An independent picture of what the canvas shows after a redraw from
// scratch, to check the canvas's own painting against.
#pragma once

#include "Brick.h"
#include "Colors.h"
#include "StageRender.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace dovrane::test {

// The canvas as a redraw from scratch would leave it: the background, the
// grid lines if the grid is on, then every brick of slots 0..480, each box
// between its two corners whichever way round they come. Painted with
// QPainter, not with the canvas's own fills, so that it checks them.
inline QImage FreshRedraw(const BrickTable& table, bool gridOn) {
    QImage image(StageImageWidth, StageImageHeight, QImage::Format_RGB32);
    image.fill(ToQColor(StageBackColor));
    QPainter p(&image);
    if (gridOn) {
        const QColor line = ToQColor(StageGridColor);
        for (int x = 0; x <= GridPixelWidth; x += CellWidth)
            p.fillRect(x, 0, 1, GridPixelHeight + 1, line);
        for (int y = 0; y <= GridPixelHeight; y += CellHeight)
            p.fillRect(0, y, GridPixelWidth + 1, 1, line);
    }
    for (const Brick& b : table) {
        if (b.Hardness == 0)
            continue;
        const int x1 = b.X + 1, y1 = b.Y + 1;
        const int x2 = b.X + b.Width - 1, y2 = b.Y + b.Height - 1;
        p.fillRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                         QPoint(std::max(x1, x2), std::max(y1, y2))),
                   ToQColor(b.Color));
    }
    return image;
}

} // namespace dovrane::test
