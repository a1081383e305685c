/*
 * Draws a set's stages side by side as a time chart for the expert and the casual player. Follow
 * rebuilds the per-stage points, target bands and axis top from the SetListModel whenever its
 * figures, rows or order change, then schedules a repaint. paintEvent only reads what Follow
 * stored: first the legend and axis, then the target bands, the open stage's highlight, and last
 * each player's 10–90 % band, median line and dots.
 */
#include "SetCurve.h"
#include "PlayerNames.h"

#include "Clock.h"
#include "PlayerRegistry.h"
#include "SetListModel.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace dovrane {

namespace {

// The keys are looked up in the model and the registry, so index 0 is the expert and index 1 the
// casual player everywhere in this file; PlayerColor follows the same order.
constexpr std::array<std::string_view, SetCurve::PlayerCount> CurvePlayers = {"expert", "casual"};

// Room for the time axis's labels on the left and the legend at the top.
constexpr int CurveAxisWidth = 48;
constexpr int CurveLegendHeight = 16;
constexpr int CurveMargin = 6;

} // namespace

// Follow is called once here as well, so the curve is filled before the model's first change
// signal.
SetCurve::SetCurve(const SetListModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("curve"));
    setMinimumSize(240, 120);
    connect(&model_, &SetListModel::FiguresChanged, this, &SetCurve::Follow);
    connect(&model_, &SetListModel::modelReset, this, &SetCurve::Follow);
    connect(&model_, &SetListModel::rowsMoved, this, &SetCurve::Follow);
    Follow();
}

// Any player other than 0 gets the second colour.
QColor SetCurve::PlayerColor(int player) {
    return player == 0 ? QColor(30, 80, 200) : QColor(220, 100, 0);
}

// Each call throws away the previous stages and rebuilds them, so a removed or moved row leaves
// nothing behind. top collects the largest finite time seen, which becomes the axis top.
void SetCurve::Follow() {
    const int rows = model_.rowCount();
    stages_.assign(std::size_t(rows), Stage{});
    double top = 0;
    const auto reach = [&top](double seconds) {
        if (std::isfinite(seconds))
            top = std::max(top, seconds);
    };
    for (int r = 0; r < rows; ++r) {
        Stage& stage = stages_[std::size_t(r)];
        for (int p = 0; p < PlayerCount; ++p) {
            const std::string_view key = CurvePlayers[std::size_t(p)];
            // A stage counts as having figures only when at least one run has been played;
            // otherwise the point stays empty and the line breaks there.
            if (const SimulationResult* f = model_.FiguresAt(r, key); f && f->runs > 0) {
                Point& point = stage.players[std::size_t(p)];
                const double limit = f->timeLimitSeconds;
                point.median = MedianOrLimit(*f);
                // A missing quantile falls back to the time limit, so the band is still drawn.
                // Only a present p90 raises the axis top; a fallback beyond the top is clamped in
                // yOf.
                point.p10 = f->p10ClearSeconds.value_or(limit);
                point.p90 = f->p90ClearSeconds.value_or(limit);
                reach(*point.median);
                if (f->p90ClearSeconds)
                    reach(*f->p90ClearSeconds);
            }
            // With a broken set file no targets are shown, but the figures above are still used.
            if (model_.Set().Broken())
                continue;
            // If the file lists several median targets for the same stage and player, the last one
            // listed is the one kept.
            for (const SetTarget& target : model_.Set().file.targets)
                if (target.stage == model_.NameAt(r) && target.player == key &&
                    target.medianSeconds) {
                    stage.targets[std::size_t(p)] = target.medianSeconds;
                    if (target.medianSeconds->low)
                        reach(*target.medianSeconds->low);
                    if (target.medianSeconds->high)
                        reach(*target.medianSeconds->high);
                }
        }
    }
    // A round top a little above the highest time, at least a minute.
    top_ = std::max(60.0, std::ceil(top * 1.1 / 30) * 30);
    // open_ is the model's open row, or a value outside 0..count-1 when no stage is open, in which
    // case no highlight is painted.
    open_ = model_.OpenRow();
    update();
}

void SetCurve::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The bottom keeps 12 extra pixels for the stage numbers drawn under the plot.
    const QRect plot = rect().adjusted(CurveAxisWidth, CurveLegendHeight + CurveMargin,
                                       -CurveMargin, -CurveMargin - 12);
    p.fillRect(plot, palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(plot);

    // The legend and the time axis.
    p.setPen(palette().color(QPalette::WindowText));
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    p.setFont(small);
    const auto caption = [](int player) {
        // A key the registry does not know is shown as the key itself.
        const PlayerRegistry::Entry entry = Players().Find(CurvePlayers[std::size_t(player)]);
        return entry ? PlayerName(entry->caption)
                     : QString::fromLatin1(CurvePlayers[std::size_t(player)].data());
    };
    int x = CurveAxisWidth;
    for (int player = 0; player < PlayerCount; ++player) {
        p.fillRect(QRect(x, 4, 14, 8), PlayerColor(player));
        const QString text = caption(player) + tr(" 中央値（10–90 %）");
        p.drawText(QRect(x + 18, 0, 220, CurveLegendHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   text);
        // Each legend entry starts after the previous one's swatch, text and a 16 px gap, so the
        // entries never overlap whatever the translation's length.
        x += 18 + p.fontMetrics().horizontalAdvance(text) + 16;
    }
    const auto clock = [](double s) { return QString::fromStdString(ClockText(std::llround(s))); };
    p.drawText(QRect(0, plot.top() - 6, CurveAxisWidth - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
               clock(top_));
    p.drawText(QRect(0, plot.bottom() - 6, CurveAxisWidth - 4, 12),
               Qt::AlignRight | Qt::AlignVCenter, clock(0));
    const int count = int(stages_.size());
    // Without stages only the frame, legend and axis labels are drawn.
    if (count == 0)
        return;

    // Each stage gets an equal slot and its points sit at the slot's centre; for example, with 4
    // stages on a 400 px plot, stage 0 is at left + 50.
    const double slot = plot.width() / double(count);
    const auto xOf = [&](int stage) { return plot.left() + slot * (stage + 0.5); };
    const auto yOf = [&](double seconds) {
        return plot.bottom() - std::clamp(seconds / top_, 0.0, 1.0) * plot.height();
    };
    // The stage numbers under the plot, as many as have room.
    const int every = std::max(1, int(std::ceil(28 / slot)));
    for (int s = 0; s < count; s += every)
        p.drawText(QRectF(xOf(s) - 20, plot.bottom() + 1, 40, 12), Qt::AlignCenter,
                   QString::number(s + 1));

    p.save();
    // The clip keeps the bands and the highlight inside the frame when a time is above the axis
    // top or a band edge is open.
    p.setClipRect(plot);
    // The targets' bands, then the open stage's place.
    for (int s = 0; s < count; ++s) {
        for (int player = 0; player < PlayerCount; ++player) {
            const std::optional<Band>& band = stages_[std::size_t(s)].targets[std::size_t(player)];
            if (!band)
                continue;
            QColor shade = PlayerColor(player);
            shade.setAlpha(45);
            // A band open at the top reaches the plot's top, and one open at the bottom reaches
            // its bottom.
            const double high = band->high ? yOf(*band->high) : plot.top();
            const double low = band->low ? yOf(*band->low) : plot.bottom();
            p.fillRect(QRectF(xOf(s) - slot / 2, high, slot, low - high), shade);
        }
    }
    if (open_ >= 0 && open_ < count) {
        QColor mark = palette().color(QPalette::Highlight);
        mark.setAlpha(70);
        p.fillRect(QRectF(xOf(open_) - slot / 2, plot.top(), slot, plot.height()), mark);
    }
    // Each player's band and median, broken where a stage has no figures.
    for (int player = 0; player < PlayerCount; ++player) {
        QColor band = PlayerColor(player);
        band.setAlpha(60);
        // top collects the p90 points left to right and bottom the p10 points; together they form
        // one closed area per run of stages with figures.
        QPolygonF top, bottom;
        QPainterPath line;
        const auto flush = [&] {
            if (top.isEmpty())
                return;
            QPolygonF area = top;
            // Reversing the p10 points makes the outline go right along p90 and back left along
            // p10, so the polygon does not cross itself.
            std::reverse(bottom.begin(), bottom.end());
            area << bottom;
            p.setPen(Qt::NoPen);
            p.setBrush(band);
            // A single stage between gaps would give a zero-width polygon, so it is drawn as a 4
            // px wide bar instead.
            if (top.size() == 1)
                p.drawRect(QRectF(top[0].x() - 2, top[0].y(), 4, bottom[0].y() - top[0].y()));
            else
                p.drawPolygon(area);
            top.clear();
            bottom.clear();
        };
        bool drawing = false;
        for (int s = 0; s < count; ++s) {
            const Point& point = stages_[std::size_t(s)].players[std::size_t(player)];
            // A stage without figures closes the band drawn so far, and the next stage with
            // figures starts a new subpath with moveTo.
            if (!point.median) {
                flush();
                drawing = false;
                continue;
            }
            top << QPointF(xOf(s), yOf(*point.p90));
            bottom << QPointF(xOf(s), yOf(*point.p10));
            const QPointF at(xOf(s), yOf(*point.median));
            if (drawing)
                line.lineTo(at);
            else
                line.moveTo(at);
            drawing = true;
        }
        flush();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(PlayerColor(player), 2));
        p.drawPath(line);
        // The dots are drawn separately, so a single stage between gaps still shows its median.
        for (int s = 0; s < count; ++s)
            if (const auto& m = stages_[std::size_t(s)].players[std::size_t(player)].median)
                p.drawEllipse(QPointF(xOf(s), yOf(*m)), 2.5, 2.5);
    }
    p.restore();
}

} // namespace dovrane
