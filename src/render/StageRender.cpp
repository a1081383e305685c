/*
 * Paints a stage into a new image of the whole canvas: the background, then each box
 * ForEachStageBox yields, in that order, so later boxes cover earlier ones.
 */
#include "StageRender.h"

#include "Colors.h"

#include <QColor>
#include <QPainter>

#include <algorithm>

namespace dovrane {

QImage RenderStage(const BrickTable& table, const RenderOptions& options) {
    QImage image(StageImageWidth, StageImageHeight, QImage::Format_RGB32);
    image.fill(ToQRgb(StageBackColor));
    QPainter painter(&image);
    ForEachStageBox(table, options, [&painter](const StageBox& box) {
        // The corners are ordered first, as a StageBox may give them either way round, then
        // clipped to the image.
        const PixelBox r = ClipBox({std::min(box.x1, box.x2), std::min(box.y1, box.y2),
                                    std::max(box.x1, box.x2), std::max(box.y1, box.y2)},
                                   PixelBox{0, 0, StageImageWidth, StageImageHeight});
        if (r.Empty())
            return;
        const QRect rect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        painter.fillRect(rect, QColor(ToQRgb(box.color)));
    });
    return image;
}

} // namespace dovrane
