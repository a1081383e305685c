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
        const std::int64_t left = std::max<std::int64_t>(std::min(box.x1, box.x2), 0);
        const std::int64_t top = std::max<std::int64_t>(std::min(box.y1, box.y2), 0);
        const std::int64_t right =
            std::min<std::int64_t>(std::max(box.x1, box.x2), StageImageWidth - 1);
        const std::int64_t bottom =
            std::min<std::int64_t>(std::max(box.y1, box.y2), StageImageHeight - 1);
        if (left > right || top > bottom)
            return;
        const QRect rect(QPoint(static_cast<int>(left), static_cast<int>(top)),
                         QPoint(static_cast<int>(right), static_cast<int>(bottom)));
        painter.fillRect(rect, QColor(ToQRgb(box.color)));
    });
    return image;
}

} // namespace dovrane
