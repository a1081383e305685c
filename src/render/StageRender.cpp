#include "StageRender.h"

#include <QColor>
#include <QPainter>

#include <algorithm>

namespace dovrane {

QRgb StageRgb(std::int32_t bgr) {
    const auto v = static_cast<std::uint32_t>(bgr);
    return qRgb(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                static_cast<int>((v >> 16) & 0xFF));
}

QImage RenderStage(const BrickTable& table, const RenderOptions& options) {
    QImage image(StageImageWidth, StageImageHeight, QImage::Format_RGB32);
    image.fill(StageRgb(StageBackColor));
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
        painter.fillRect(rect, QColor(StageRgb(box.color)));
    });
    return image;
}

} // namespace dovrane
