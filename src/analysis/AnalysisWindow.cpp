/*
 * Shows, per player, figures for how hard the stage being edited plays, in a grid of labels with
 * one column per player and one histogram per column. SetStage and SetStageNow store the table and
 * path, and Restart asks AnalysisService for a fresh request. Every signal of that request redraws
 * the whole grid through ShowFigures, which reads figures by the column-to-request index kept in
 * asked_. Comparison players take part only while their checkbox is ticked. Heat map toggles,
 * service heat changes and showing or hiding the window are all passed on as HeatMapChanged.
 */
#include "AnalysisWindow.h"
#include "PlayerNames.h"

#include "Clock.h"
#include "ColorRamp.h"
#include "PlayRecordings.h"
#include "StageRules.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace dovrane {

namespace {

// The rows of a player's column, numbered as its cells are named (the
// number stays with a row wherever it stands).
enum Row {
    // Each enumerator's value indexes RowCaptions, cells_[column] and the list FigureTexts
    // returns, so the three must keep this order; a new row goes before RowCount in all of them
    // and also into RowOrder.
    ClearShare,
    MedianTime,
    TimeRange,
    BallsLost,
    LastTenth,
    Games,
    OtherEnds,
    MedianOfCleared,
    RowCount
};
// Only marked for extraction here; the captions are translated where tr() is called on them in
// BuildColumns and Retranslate, under the same context string.
constexpr std::array<const char*, RowCount> RowCaptions = {
    QT_TRANSLATE_NOOP("dovrane::AnalysisWindow", "クリア率"),
    QT_TRANSLATE_NOOP("dovrane::AnalysisWindow", "クリア時間（中央値）"),
    QT_TRANSLATE_NOOP("dovrane::AnalysisWindow", "クリア時間（10–90 %）"),
    QT_TRANSLATE_NOOP("dovrane::AnalysisWindow", "失ったボール（1 分あたり）"),
    QT_TRANSLATE_NOOP("dovrane::AnalysisWindow", "最後の 1 割にかかった時間"),
    QT_TRANSLATE_NOOP("dovrane::AnalysisWindow", "ゲーム数"),
    QT_TRANSLATE_NOOP("dovrane::AnalysisWindow", "ゲームオーバー／時間切れ"),
    QT_TRANSLATE_NOOP("dovrane::AnalysisWindow", "クリアした回の中央値"),
};
// The rows from the top: how the runs ended, then the times of the clears.
constexpr std::array<Row, RowCount> RowOrder = {ClearShare, OtherEnds, MedianTime, MedianOfCleared,
                                                TimeRange,  BallsLost, LastTenth,  Games};

// Whole percentages of the shares that add up to the rounded percentage of
// their sum: the largest remainders get the points that rounding down lost.
std::array<long, 3> Percentages(const std::array<double, 3>& shares) {
    // Each share is clamped to 0..1 first, so a stray value cannot push the total past 100.
    std::array<long, 3> whole{};
    std::array<double, 3> rest{};
    double sum = 0;
    long given = 0;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        const double percent = std::clamp(shares[i], 0.0, 1.0) * 100;
        whole[i] = static_cast<long>(std::floor(percent));
        rest[i] = percent - double(whole[i]);
        sum += percent;
        given += whole[i];
    }
    // Traced example: shares 0.333, 0.333 and 0.334 give 33.3, 33.3 and 33.4, so the floors are
    // 33, 33 and 33 (99) and the rounded sum is 100. The one missing point goes to the largest
    // remainder, 0.4, which gives 33, 33 and 34. The remainder sum is below 3, so left is between
    // 0 and 3.
    for (long left = std::lround(sum) - given; left > 0; --left) {
        const auto most = std::size_t(std::max_element(rest.begin(), rest.end()) - rest.begin());
        ++whole[most];
        // Marking the taken remainder as -1 keeps any one share from receiving more than one extra
        // point.
        rest[most] = -1;
    }
    return whole;
}

// Whole seconds, rounded.
QString Clock(double seconds) {
    // llround rounds halves away from zero, so 59.5 s is shown as 60 s.
    return QString::fromStdString(ClockText(std::llround(seconds)));
}

// A time, or "> limit" where it lies beyond the limit.
QString TimeOrBeyond(const std::optional<double>& seconds, double limit) {
    // An empty optional means the time lies beyond the limit.
    if (seconds)
        return Clock(*seconds);
    // The limit is truncated to whole seconds, not rounded.
    return QStringLiteral("> ") + QString::fromStdString(ClockText(static_cast<long long>(limit)));
}

// The rules the figures are of, and where they come from.
QString SettingsText(const GameSettings& s, bool fromSetFile) {
    // %1 takes the source of the rules. speedUp is multiplied by 100 before display, so a factor
    // of 0.05 shows as 5 %.
    return QCoreApplication::translate("dovrane::AnalysisWindow",
                                       "%1: ボール %2 px/s、加速 %3 %（上限 %4 倍）、パドル %5 px、"
                                       "ボールの数 %6")
        .arg(fromSetFile
                 ? QCoreApplication::translate("dovrane::AnalysisWindow", "dovrane-set.json の規則")
                 : QCoreApplication::translate("dovrane::AnalysisWindow", "試遊の設定"))
        .arg(s.ballSpeed)
        .arg(s.speedUp * 100)
        .arg(s.speedCap)
        .arg(s.paddleWidth)
        .arg(s.balls == UnlimitedBalls
                 ? QCoreApplication::translate("dovrane::AnalysisWindow", "無制限")
                 : QString::number(s.balls));
}

} // namespace

// Clear times of one player as bars, from 0 to the slowest clear.
class HistogramView : public QWidget {
  public:
    explicit HistogramView(QWidget* parent) : QWidget(parent) { setMinimumSize(150, 56); }
    void SetTimes(std::vector<double> times) {
        times_ = std::move(times);
        update();
    }

  protected:
    // The bottom 14 pixels stay free under the frame for the two time labels.
    void paintEvent(QPaintEvent*) override {
        constexpr int Bins = 12;
        QPainter p(this);
        const QRect area = rect().adjusted(1, 1, -2, -14);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(area);
        if (times_.empty())
            return;
        // The scale never drops below 1 s, so a list of zero times still divides safely.
        const double top = std::max(1.0, *std::max_element(times_.begin(), times_.end()));
        std::array<int, Bins> counts{};
        // Bin index is t / top * 12. With top = 120 s, a 30 s clear lands in bin 3. The slowest
        // clear would compute 12 and is clamped into the last bin, 11.
        for (double t : times_)
            ++counts[static_cast<std::size_t>(
                std::min(Bins - 1, static_cast<int>(t / top * Bins)))];
        // The list is not empty here, so the fullest bin holds at least one time and can serve as
        // the divisor.
        const int most = *std::max_element(counts.begin(), counts.end());
        const double binWidth = area.width() / double(Bins);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Highlight));
        for (int i = 0; i < Bins; ++i) {
            // Heights scale so the fullest bin fills the frame less 2 pixels. Integer division
            // rounds each bar down.
            const int h = counts[static_cast<std::size_t>(i)] * (area.height() - 2) / most;
            p.drawRect(QRectF(area.left() + i * binWidth + 1, area.bottom() - h, binWidth - 2, h));
        }
        p.setPen(palette().color(QPalette::WindowText));
        QFont small = font();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        p.setFont(small);
        p.drawText(QRect(0, area.bottom() + 1, width(), 13), Qt::AlignLeft, Clock(0));
        p.drawText(QRect(0, area.bottom() + 1, width(), 13), Qt::AlignRight, Clock(top));
    }

  private:
    std::vector<double> times_;
};

namespace {

// The heat map's colours from the first brick to fall to the last.
class HeatLegend : public QWidget {
  public:
    explicit HeatLegend(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 30); }

  protected:
    // One vertical line per pixel column, coloured at x over the bar width, from 0 on the left
    // (first to fall) to 1 on the right (last). This matches the range of AnalysisService::Heat.
    // max(1, …) guards against a bar one pixel wide or less.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect bar(0, 0, width() - 1, 12);
        for (int x = 0; x <= bar.width(); ++x) {
            p.setPen(CanvasHeatRamp.At(float(x) / float(std::max(1, bar.width()))));
            p.drawLine(x, bar.top(), x, bar.bottom());
        }
        p.setPen(palette().color(QPalette::WindowText));
        const QRect text(0, 14, width(), height() - 14);
        p.drawText(text, Qt::AlignLeft,
                   QCoreApplication::translate("dovrane::AnalysisWindow", "早く落ちる"));
        p.drawText(text, Qt::AlignRight,
                   QCoreApplication::translate("dovrane::AnalysisWindow", "最後まで残る"));
    }
};

} // namespace

// Qt::Window makes this a top-level window that the owner still parents and deletes.
AnalysisWindow::AnalysisWindow(QWidget* owner, AnalysisService& service)
    : QWidget(owner, Qt::Window), service_(&service) {
    setObjectName(QStringLiteral("AnalysisWindow"));
    // Figures that change never take the keyboard from the editor.
    setAttribute(Qt::WA_ShowWithoutActivating);

    // A single-shot timer delays restarts: each SetStage restarts the countdown, so games begin
    // only after RestartDelay passes with no further change.
    restartTimer_ = new QTimer(this);
    restartTimer_->setSingleShot(true);
    restartTimer_->setInterval(RestartDelay);
    connect(restartTimer_, &QTimer::timeout, this, &AnalysisWindow::Restart);

    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    layout->addWidget(status_);

    // BuildColumns creates figures_, so it must run before the widget is added. On this first call
    // there are no old columns to replace.
    BuildColumns();
    layout->addWidget(figures_);
    fittedNote_ = new QLabel(this);
    fittedNote_->setObjectName(QStringLiteral("fittedNote"));
    layout->addWidget(fittedNote_);

    settingsText_ = new QLabel(this);
    settingsText_->setObjectName(QStringLiteral("settings"));
    layout->addWidget(settingsText_);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    layout->addWidget(progress_);

    showRandom_ = new QCheckBox(this);
    showRandom_->setObjectName(QStringLiteral("showRandom"));
    layout->addWidget(showRandom_);
    // Ticking or unticking changes which players are asked for, so the request is made again.
    connect(showRandom_, &QCheckBox::toggled, this, [this] { Restart(); });
    heatMap_ = new QCheckBox(this);
    heatMap_->setObjectName(QStringLiteral("heatMap"));
    layout->addWidget(heatMap_);
    layout->addWidget(new HeatLegend(this));
    // Both the checkbox and the service's heat updates are relayed as this window's HeatMapChanged
    // signal.
    connect(heatMap_, &QCheckBox::toggled, this, &AnalysisWindow::HeatMapChanged);
    connect(service_, &AnalysisService::HeatChanged, this, &AnalysisWindow::HeatMapChanged);
    // The player fitted to recorded play joins the columns, or leaves them.
    connect(&PlayRecordings::Instance(), &PlayRecordings::FittedChanged, this,
            &AnalysisWindow::PlayersChanged);
    // Comes last because it touches every label and checkbox made above. With no request yet,
    // ShowFigures shows the no-bricks status and hides the grid and progress bar.
    Retranslate();
}

// Resets every text made in BuildColumns. Index RowCount of rowLabels_ is the histogram caption.
// ShowFigures rebuilds the translated settings line.
void AnalysisWindow::Retranslate() {
    setWindowTitle(tr("難易度の分析"));
    showRandom_->setText(tr("ランダムも表示する"));
    heatMap_->setText(tr("ヒートマップ"));
    for (int line = 0; line < RowCount; ++line)
        rowLabels_[std::size_t(line)]->setText(
            tr(RowCaptions[std::size_t(RowOrder[std::size_t(line)])]));
    rowLabels_[RowCount]->setText(tr("クリア時間の分布\n（クリアした回）"));
    for (int c = 0; c < Columns(); ++c)
        headers_[std::size_t(c)]->setText(PlayerName(players_[std::size_t(c)]->caption));
    ShowFittedNote();
    ShowFigures();
}

void AnalysisWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(event);
}

// Rebuilds the whole grid. Grid row 0 holds the headers, rows 1 to RowCount hold the figures in
// RowOrder, and row RowCount + 1 holds the histograms. asked_ goes back to -1 for every column
// until Restart maps them again.
void AnalysisWindow::BuildColumns() {
    players_ = Players().All();
    const std::size_t n = players_.size();
    asked_.assign(n, -1);
    cells_.assign(n, std::vector<QLabel*>(RowCount));
    headers_.assign(n, nullptr);
    rowLabels_.assign(RowCount + 1, nullptr);
    histograms_.assign(n, nullptr);
    QWidget* const old = figures_;
    figures_ = new QWidget(this);
    auto* grid = new QGridLayout(figures_);
    grid->setContentsMargins(0, 0, 0, 0);
    // Lines close together, so that the window keeps to the height that
    // fits beside the editor and the palette on a 1280 x 1024 screen.
    grid->setVerticalSpacing(2);
    // The row captions, then the histograms' caption.
    for (int line = 0; line <= RowCount; ++line) {
        rowLabels_[std::size_t(line)] =
            new QLabel(line < RowCount ? tr(RowCaptions[std::size_t(RowOrder[std::size_t(line)])])
                                       : tr("クリア時間の分布\n（クリアした回）"),
                       figures_);
        if (line < RowCount)
            grid->addWidget(rowLabels_[std::size_t(line)], line + 1, 0);
        else
            grid->addWidget(rowLabels_[std::size_t(line)], RowCount + 1, 0, Qt::AlignTop);
    }
    for (int c = 0; c < Columns(); ++c) {
        const QString name = QString::fromStdString(players_[std::size_t(c)]->key);
        headers_[std::size_t(c)] =
            new QLabel(PlayerName(players_[std::size_t(c)]->caption), figures_);
        grid->addWidget(headers_[std::size_t(c)], 0, c + 1, Qt::AlignRight);
        for (int line = 0; line < RowCount; ++line) {
            const Row r = RowOrder[std::size_t(line)];
            auto* cell = new QLabel(figures_);
            // Named after the player key and the row's enum value, for example "<key>_1" for
            // MedianTime, so the name does not depend on where the row is displayed.
            cell->setObjectName(QStringLiteral("%1_%2").arg(name).arg(int(r)));
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(cell, line + 1, c + 1);
            // Filed by enum value, not by displayed position, so ShowPlayer can index cells by the
            // same values FigureTexts uses.
            cells_[std::size_t(c)][std::size_t(r)] = cell;
        }
        histograms_[std::size_t(c)] = new HistogramView(figures_);
        histograms_[std::size_t(c)]->setObjectName(QStringLiteral("histogram_%1").arg(name));
        grid->addWidget(histograms_[std::size_t(c)], RowCount + 1, c + 1);
    }
    // Deleting the returned layout item and the old widget removes the old labels, which cells_
    // and headers_ no longer point to.
    if (old) {
        // The layout hands back the item that held the old columns.
        delete layout()->replaceWidget(old, figures_);
        delete old;
    }
}

// The note always follows the fitted state. Columns are rebuilt and games restarted only when the
// player list itself differs.
void AnalysisWindow::PlayersChanged() {
    ShowFittedNote();
    if (Players().All() == players_)
        return;
    BuildColumns();
    Restart();
}

void AnalysisWindow::ShowFittedNote() {
    const PlayRecordings::FittedState fitted = PlayRecordings::Instance().Fitted();
    // The note is shown only while no fitted player exists.
    fittedNote_->setVisible(!fitted.player);
    // Before the recordings were first read, all the minutes are needed.
    const double more = fitted.minutesNeeded > 0 ? fitted.minutesNeeded : FittedMinutes;
    // Rounded up to tenths and shown with one decimal below 10 minutes: 3.42 becomes 3.5. At 10 or
    // more minutes no decimal is shown: 12.34 becomes 12.4, displayed as 12.
    fittedNote_->setText(
        tr("記録から推定：試遊であと %1 分プレイすると表示されます")
            .arg(QString::number(std::ceil(more * 10) / 10, 'f', more < 10 ? 1 : 0)));
}

// The request's games stop as it goes.
AnalysisWindow::~AnalysisWindow() = default;

bool AnalysisWindow::PlayerShown(int player) const {
    // Ordinary players are always shown. Comparison players are shown only while the checkbox is
    // ticked.
    return !players_[std::size_t(player)]->forComparison || showRandom_->isChecked();
}

void AnalysisWindow::SetStage(const BrickTable& table, const QString& path) {
    table_ = table;
    path_ = path;
    restartTimer_->start();
}

// Cancels any pending delayed restart so the games for this stage start at once.
void AnalysisWindow::SetStageNow(const BrickTable& table, const QString& path) {
    table_ = table;
    path_ = path;
    restartTimer_->stop();
    Restart();
}

bool AnalysisWindow::Running() const {
    return request_ && request_->Running();
}

int AnalysisWindow::GamesPlayed() const {
    // Games of earlier requests are added up in Restart, so this total does not drop when a new
    // request replaces the old one.
    return gamesBefore_ + (request_ ? request_->GamesDone() : 0);
}

int AnalysisWindow::GamesShown(std::string_view player) const {
    if (!request_)
        return 0;
    for (int c = 0; c < Columns(); ++c) {
        if (players_[std::size_t(c)]->key != player)
            continue;
        const PlayerFigures* figures = request_->Figures(asked_[std::size_t(c)]);
        // Zero when the player has no figures yet. The loop also falls through to zero when no
        // column has that key.
        return figures ? figures->summary.runs : 0;
    }
    return 0;
}

const std::vector<float>& AnalysisWindow::Heat() const {
    // Static, so the reference stays valid. SlotCount values of -1 mean no slot has figures once
    // the service is gone.
    static const std::vector<float> none(static_cast<std::size_t>(SlotCount), -1.0f);
    return service_ ? service_->Heat() : none;
}

bool AnalysisWindow::HeatMapShown() const {
    return heatMap_->isChecked();
}

void AnalysisWindow::SetHeatMapShown(bool shown) {
    heatMap_->setChecked(shown);
}

void AnalysisWindow::StopGames() {
    if (request_)
        request_->Stop();
}

void AnalysisWindow::closeEvent(QCloseEvent* event) {
    // Stopping the timer first keeps a pending restart from starting games after the window
    // closes.
    restartTimer_->stop();
    StopGames();
    ShowFigures();
    QWidget::closeEvent(event);
}

void AnalysisWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Visibility changes are passed on as HeatMapChanged, so listeners check the heat map state
    // again on show and on hide.
    emit HeatMapChanged();
}

void AnalysisWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit HeatMapChanged();
}

void AnalysisWindow::Restart() {
    StopGames();
    restartTimer_->stop();
    const StageRules rules = RulesForStage(path_);
    settings_ = rules.settings;
    setRules_ = rules.fromSetFile;
    // The old request's count is added before the reset, which destroys the request and thereby
    // stops its games.
    if (request_)
        gamesBefore_ += request_->GamesDone();
    request_.reset();
    if (service_) {
        std::vector<PlayerRegistry::Entry> asked;
        for (int c = 0; c < Columns(); ++c) {
            // Maps each column to its index in the request, or -1 when not asked. With columns A,
            // a hidden comparison player, and B, asked_ becomes {0, -1, 1} and only A and B are
            // sent.
            asked_[std::size_t(c)] = PlayerShown(c) ? static_cast<int>(asked.size()) : -1;
            if (PlayerShown(c))
                asked.push_back(players_[std::size_t(c)]);
        }
        // Figures already kept in memory or on disk are in the request on return, so the
        // ShowFigures call below shows them before any game ends.
        request_ = service_->Ask(table_, settings_, std::move(asked));
        connect(request_.get(), &AnalysisRequest::FiguresArrived, this,
                &AnalysisWindow::ShowFigures);
        connect(request_.get(), &AnalysisRequest::Progress, this, &AnalysisWindow::ShowFigures);
        connect(request_.get(), &AnalysisRequest::Finished, this, &AnalysisWindow::ShowFigures);
    }
    ShowFigures();
}

void AnalysisWindow::ShowPlayer(int player, const PlayerFigures* figures) {
    auto& cells = cells_[std::size_t(player)];
    // Before the first figures arrive, every cell shows an ellipsis and the histogram is empty.
    if (!figures) {
        for (QLabel* cell : cells)
            cell->setText(QStringLiteral("…"));
        histograms_[std::size_t(player)]->SetTimes({});
        return;
    }
    const QStringList texts = FigureTexts(figures->summary);
    for (int r = 0; r < RowCount; ++r)
        cells[std::size_t(r)]->setText(texts[r]);
    histograms_[std::size_t(player)]->SetTimes(figures->clearSeconds);
}

// Returns texts in Row enum order. The three shares are rounded together so that they add up to
// the rounded total.
QStringList AnalysisWindow::FigureTexts(const SimulationResult& s) {
    const double limit = s.timeLimitSeconds;
    const std::array<long, 3> shares =
        Percentages({s.clearedShare, s.gameOverShare, s.timeLimitShare});
    QStringList texts;
    texts << QStringLiteral("%1 %").arg(shares[0]);
    // With no clears, the median, the 10–90 % range and the last-tenth time all show dashes.
    if (s.clearedRuns == 0) {
        // Nothing cleared: no time to tell.
        texts << QStringLiteral("—") << QStringLiteral("—");
    } else {
        texts << TimeOrBeyond(s.medianClearSeconds, limit)
              << QStringLiteral("%1 – %2").arg(TimeOrBeyond(s.p10ClearSeconds, limit),
                                               TimeOrBeyond(s.p90ClearSeconds, limit));
    }
    texts << QString::number(s.ballsLostPerMinute, 'f', 2);
    texts << (s.clearedRuns == 0 ? QStringLiteral("—") : TimeOrBeyond(s.lastTenthSeconds, limit));
    // Games played so far out of AnalysisGames, so the count climbs as figures sharpen.
    texts << QStringLiteral("%1 / %2").arg(s.runs).arg(AnalysisGames);
    texts << QStringLiteral("%1 % / %2 %").arg(shares[1]).arg(shares[2]);
    texts << (s.medianClearSecondsOfCleared ? Clock(*s.medianClearSecondsOfCleared)
                                            : QStringLiteral("—"));
    return texts;
}

void AnalysisWindow::ShowFigures() {
    // True with no request or with no brick in play. The grid is hidden then and only the status
    // line and settings remain.
    const bool nothing = !request_ || request_->NothingToPlay();
    status_->setText(nothing ? tr("ブロックがありません") : QString());
    figures_->setVisible(!nothing);
    settingsText_->setText(SettingsText(settings_, setRules_));
    for (int c = 0; c < Columns(); ++c) {
        const bool shown = PlayerShown(c);
        headers_[std::size_t(c)]->setVisible(shown);
        histograms_[std::size_t(c)]->setVisible(shown);
        for (QLabel* cell : cells_[std::size_t(c)])
            cell->setVisible(shown);
        ShowPlayer(c, request_ ? request_->Figures(asked_[std::size_t(c)]) : nullptr);
    }
    const bool playing = Running();
    // While games run, the bar counts done out of GamesToPlay. Otherwise it is set full at 1 of 1
    // and hidden.
    progress_->setRange(0, playing ? request_->GamesToPlay() : 1);
    progress_->setValue(playing ? request_->GamesDone() : 1);
    progress_->setVisible(playing);
}

} // namespace dovrane
