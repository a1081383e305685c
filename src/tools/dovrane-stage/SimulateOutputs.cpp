// What simulate writes besides its report: the figures per brick as CSV, a
// heat map of when the bricks fall, and the difficulty curve of a set with
// its clear rate.
#include "Commands.h"

#include "Clock.h"
#include "ColorRamp.h"
#include "Game.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace dovrane::stage {

namespace {

// Quotes the file name as a CSV field only when it holds a comma, a double quote or a line break,
// with each quote doubled inside. For example a,b.dat becomes "a,b.dat" and say"x".dat becomes
// "say""x"".dat". The name is taken in QFile::encodeName's bytes, the file system's form of it.
QByteArray CsvName(const QString& file) {
    const QByteArray text = QFile::encodeName(file);
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    QByteArray quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

// GameClock's text as a QString, for QPainter::drawText.
QString Clock(double seconds) {
    return QString::fromStdString(GameClock(seconds));
}

// A brick with no median fall time is filled with this grey, which the legend names.
const QColor Stood(64, 64, 64); // the median run ended with the brick standing

// Pixels: the margin around and below each stage's tile, the line that holds each stage's name,
// and the room under the last tile for the scale bar, its two labels and its caption.
constexpr int Margin = 8;
constexpr int TitleHeight = 20;
constexpr int LegendHeight = 56;

} // namespace

// The paths of the files directly in the folder that match *.dat, sorted by name, each joined to
// the folder.
QStringList StageFilesIn(const QString& folder) {
    QDir dir(folder);
    QStringList files;
    for (const QString& name : dir.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

// One header line, then one row per brick of each stage in the order given. Column and row stay
// empty for a slot that IsGridSlot rejects, and the median fall stays empty when there is none.
// Decimals get ten significant digits, so a fellShare of 0.25 prints as 0.25.
QByteArray BrickCsv(const std::vector<SimulatedStage>& stages) {
    // Simulate hands this first line, newline included, to WriteOutput as the mark of a CSV of its
    // own.
    QByteArray csv = "file,slot,column,row,hardness,fellShare,medianFallSeconds\n";
    for (const SimulatedStage& stage : stages) {
        const QByteArray name = CsvName(stage.file);
        for (const BrickFigures& b : stage.result.bricks) {
            const bool inGrid = IsGridSlot(b.slot);
            csv += name + ',' + QByteArray::number(b.slot) + ',' +
                   (inGrid ? QByteArray::number(ColumnOf(b.slot)) : QByteArray()) + ',' +
                   (inGrid ? QByteArray::number(RowOf(b.slot)) : QByteArray()) + ',' +
                   QByteArray::number(b.hardness) + ',' + QByteArray::number(b.fellShare, 'g', 10) +
                   ',' +
                   (b.medianFallSeconds ? QByteArray::number(*b.medianFallSeconds, 'g', 10)
                                        : QByteArray()) +
                   '\n';
        }
    }
    return csv;
}

// Draws one tile per stage, top to bottom: the stage's name, then the stage as RenderStage draws
// it with each brick tinted by its median fall time. A legend follows the last tile. Every tile
// uses one scale, set by the latest median over all stages, so the colours compare across stages.
QImage Heatmap(const std::vector<SimulatedStage>& stages) {
    // The scale runs to the latest median fall over all the stages.
    double latest = 0;
    for (const SimulatedStage& stage : stages)
        for (const BrickFigures& b : stage.result.bricks)
            if (b.medianFallSeconds)
                latest = std::max(latest, *b.medianFallSeconds);
    // When no brick has a median fall, latest stays 0 and dividing by it would not give a place on
    // the ramp, so 1 s is taken instead.
    if (latest <= 0)
        latest = 1;

    // Each tile is a title line, the stage image and a margin. With 3 stages the height is 8 + 3 ×
    // (20 + StageImageHeight + 8) + 56.
    const int width = StageImageWidth + 2 * Margin;
    const int tile = TitleHeight + StageImageHeight + Margin;
    const int height = Margin + static_cast<int>(stages.size()) * tile + LegendHeight;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    int y = Margin;
    for (const SimulatedStage& stage : stages) {
        painter.setPen(Qt::black);
        painter.drawText(
            QRect(Margin, y, StageImageWidth, TitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(QFileInfo(stage.file).fileName(), Qt::ElideMiddle, StageImageWidth));
        const QPoint origin(Margin, y + TitleHeight);
        // The stage goes in first and the tints go over it.
        painter.drawImage(origin, RenderStage(stage.table));
        // Tinted in slot order, as the bricks are drawn: a later one covers.
        for (const BrickFigures& b : stage.result.bricks) {
            // A brick whose inReach is false is not tinted and keeps the stage's own drawing.
            if (!b.inReach)
                continue;
            // The brick's box, found by indexing the table with its slot, is clipped to the stage
            // image so that a brick reaching past the edge tints only the part that is drawn. It
            // is then moved into this tile.
            const PixelBox box = ClipBox(BoxOf(stage.table[static_cast<std::size_t>(b.slot)]),
                                         PixelBox{0, 0, StageImageWidth, StageImageHeight});
            const QRect rect = QRect(box.left, box.top, box.right - box.left, box.bottom - box.top)
                                   .translated(origin);
            // A box that clipping removes entirely leaves an empty rectangle and nothing to fill.
            if (rect.isEmpty())
                continue;
            // The place on the ramp is the median fall divided by the latest one. With latest 120
            // s, a brick falling at 30 s takes At(0.25). An alpha of 0.8 lets a fifth of the
            // brick's own drawing show through.
            QColor tint =
                b.medianFallSeconds ? PictureHeatRamp.At(*b.medianFallSeconds / latest) : Stood;
            tint.setAlphaF(0.8f);
            painter.fillRect(rect, tint);
        }
        y += tile;
    }

    // The legend: the scale from 0 to the latest median, and the bricks that
    // mostly stood.
    const int barLeft = Margin;
    // The bar leaves 120 px on its right for the "mostly stood" key.
    const int barWidth = StageImageWidth - 120;
    const int barTop = y + 4;
    // The bar is built from one-pixel columns. Dividing by barWidth − 1 puts the first column at 0
    // and the last exactly at 1.
    for (int x = 0; x < barWidth; ++x)
        painter.fillRect(QRect(barLeft + x, barTop, 1, 14),
                         PictureHeatRamp.At(double(x) / (barWidth - 1)));
    painter.setPen(Qt::black);
    // A 1-pixel pen draws a rectangle one pixel wider and taller than the size given, so barWidth
    // − 1 by 13 outlines exactly the bar's barWidth by 14 pixels.
    painter.drawRect(QRect(barLeft, barTop, barWidth - 1, 13));
    painter.drawText(QPoint(barLeft, barTop + 28), Clock(0));
    const QString end = Clock(latest);
    // The end label is measured so that it ends flush with the bar's right edge.
    painter.drawText(QPoint(barLeft + barWidth - metrics.horizontalAdvance(end), barTop + 28), end);
    painter.drawText(QPoint(barLeft, barTop + 44),
                     QStringLiteral("median game time until the brick fell"));
    const int stoodLeft = barLeft + barWidth + 16;
    painter.fillRect(QRect(stoodLeft, barTop, 14, 14), Stood);
    painter.drawText(QPoint(stoodLeft + 20, barTop + 12), QStringLiteral("mostly stood"));
    painter.end();
    return image;
}

// Draws one column per stage in order. A band runs from the 10th to the 90th percentile of the
// clear time, with a line through the medians, and a dashed line shows the share of runs that
// cleared. Times and shares have their own scales on the left and right. A missing percentile is
// plotted at its stage's time limit.
QImage DifficultyChart(const std::vector<SimulatedStage>& stages) {
    constexpr int Width = 720, Height = 400;
    constexpr int Left = 76, Right = 52, Top = 36, Bottom = 48;
    const QColor rateColor(220, 110, 20);
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    // limit is the largest time limit of any stage. top is the largest percentile, with a missing
    // one counted at its stage's limit, so a stage that mostly fails still stays inside the plot.
    double limit = 0;
    double top = 0;
    for (const SimulatedStage& s : stages) {
        limit = std::max(limit, s.result.timeLimitSeconds);
        for (const auto& q :
             {s.result.p10ClearSeconds, s.result.medianClearSeconds, s.result.p90ClearSeconds})
            top = std::max(top, q.value_or(s.result.timeLimitSeconds));
    }
    if (top <= 0)
        top = 1;
    // 5 % room above the highest point.
    top *= 1.05;
    const int plotWidth = Width - Left - Right;
    const int plotHeight = Height - Top - Bottom;
    const auto n = static_cast<int>(stages.size());
    auto xOf = [&](int i) {
        // One stage is centred. Otherwise stage i sits in the middle of its nth of the width: with
        // plotWidth 592 (720 − 76 − 52) and n = 4, each column is 148 px and stage 0 sits at x =
        // 76 + 74 = 150.
        return n == 1 ? Left + plotWidth / 2.0 : Left + plotWidth * (i + 0.5) / n;
    };
    // 0 s maps to the bottom of the plot and top to its top edge.
    auto yOf = [&](double seconds) { return Top + plotHeight * (1 - seconds / top); };
    // Beyond the limit is drawn at the limit.
    auto at = [](const std::optional<double>& q, double lim) { return q.value_or(lim); };

    painter.setPen(Qt::black);
    const QString player =
        stages.empty() ? QString() : QString::fromStdString(stages.front().result.player);
    painter.drawText(
        QRect(0, 4, Width, Top - 8), Qt::AlignCenter,
        QStringLiteral("Time to clear, %1 player: median, 10-90 % band; clear rate").arg(player));
    // The clear rate's scale on the right, 0 to 100 % on the time's grid
    // lines (the times keep a twentieth above their top line).
    auto rateY = [&](double share) { return Top + plotHeight * (1 - share / 1.05); };
    painter.setPen(rateColor);
    for (int k = 0; k <= 4; ++k)
        painter.drawText(QRectF(Width - Right + 4, rateY(k / 4.0) - 8, Right - 4, 16),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1%").arg(k * 25));
    // Axes and a few times along the side.
    painter.setPen(QColor(200, 200, 200));
    for (int k = 0; k <= 4; ++k) {
        // Grid lines at quarters of the highest point before the 5 % room. The pen switches to
        // black for each label and back to grey for the next line.
        const double seconds = top / 1.05 * k / 4;
        const double y = yOf(seconds);
        painter.drawLine(QPointF(Left, y), QPointF(Width - Right, y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y - 8, Left - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         Clock(seconds));
        painter.setPen(QColor(200, 200, 200));
    }
    // Only the largest time limit is drawn. A stage with a shorter limit has no line of its own.
    if (limit > 0) {
        painter.setPen(QPen(QColor(200, 0, 0), 1, Qt::DashLine));
        painter.drawLine(QPointF(Left, yOf(limit)), QPointF(Width - Right, yOf(limit)));
    }
    painter.setPen(Qt::black);
    painter.drawLine(Left, Top, Left, Top + plotHeight);
    painter.drawLine(Left, Top + plotHeight, Width - Right, Top + plotHeight);

    if (n > 0) {
        // p90 from left to right, then p10 from right to left, which closes the band's outline.
        QPolygonF band;
        for (int i = 0; i < n; ++i)
            band << QPointF(xOf(i),
                            yOf(at(stages[static_cast<std::size_t>(i)].result.p90ClearSeconds,
                                   stages[static_cast<std::size_t>(i)].result.timeLimitSeconds)));
        for (int i = n - 1; i >= 0; --i)
            band << QPointF(xOf(i),
                            yOf(at(stages[static_cast<std::size_t>(i)].result.p10ClearSeconds,
                                   stages[static_cast<std::size_t>(i)].result.timeLimitSeconds)));
        // With one stage the band is a vertical segment with no area, so a 12-pixel pen makes it
        // visible.
        if (n == 1)
            painter.setPen(QPen(QColor(70, 130, 220, 110), 12));
        else
            painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(70, 130, 220, 70));
        painter.drawPolygon(band);
        QPolygonF median;
        for (int i = 0; i < n; ++i) {
            const SimulationResult& r = stages[static_cast<std::size_t>(i)].result;
            median << QPointF(xOf(i), yOf(at(r.medianClearSeconds, r.timeLimitSeconds)));
        }
        painter.setPen(QPen(QColor(20, 60, 160), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(median);
        painter.setBrush(QColor(20, 60, 160));
        for (const QPointF& p : median)
            painter.drawEllipse(p, 3, 3);

        // The share of runs that cleared, on the right-hand scale.
        QPolygonF rate;
        for (int i = 0; i < n; ++i)
            rate << QPointF(xOf(i), rateY(stages[static_cast<std::size_t>(i)].result.clearedShare));
        painter.setPen(QPen(rateColor, 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(rate);
        painter.setPen(Qt::NoPen);
        painter.setBrush(rateColor);
        for (const QPointF& p : rate)
            painter.drawRect(QRectF(p.x() - 3, p.y() - 3, 6, 6));
    }
    // The stages along the bottom: their numbers, and the names where they fit.
    painter.setPen(Qt::black);
    // Each stage gets this much width for its label. With no stages no label is drawn.
    const double step = n > 0 ? double(plotWidth) / n : plotWidth;
    for (int i = 0; i < n; ++i) {
        const QString name = QFileInfo(stages[static_cast<std::size_t>(i)].file).completeBaseName();
        // The file's base name when it fits in its column, else the stage's 1-based number. A
        // label still too wide is drawn only for every (n / 10)th stage, so with 40 stages labels
        // appear at 1, 5, 9 and so on, and TextDontClip lets them spill sideways.
        const QString label =
            metrics.horizontalAdvance(name) <= step - 4 ? name : QString::number(i + 1);
        if (metrics.horizontalAdvance(label) <= step - 2 || i % std::max(1, n / 10) == 0)
            painter.drawText(QRectF(xOf(i) - step / 2, Top + plotHeight + 4, step, 16),
                             Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, label);
    }
    painter.drawText(QRect(Left, Height - 20, plotWidth, 16), Qt::AlignCenter,
                     QStringLiteral("stage (in order); the red dashed line is the time limit, the "
                                    "orange one the clear rate"));
    painter.end();
    return image;
}

} // namespace dovrane::stage
