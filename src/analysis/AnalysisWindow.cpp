#include "AnalysisWindow.h"

#include "Clock.h"
#include "ColorRamp.h"
#include "Handover.h"
#include "PlayRecordings.h"
#include "PlaySettingsDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace dovrane {

namespace {

enum Row { ClearShare, MedianTime, TimeRange, BallsLost, LastTenth, Games, RowCount };
constexpr std::array<const char*, RowCount> RowCaptions = {"クリア率",
                                                           "クリア時間（中央値）",
                                                           "クリア時間（10–90 %）",
                                                           "失ったボール（1 分あたり）",
                                                           "最後の 1 割にかかった時間",
                                                           "ゲーム数"};

// Whole seconds, rounded.
QString Clock(double seconds) {
    return QString::fromStdString(ClockText(std::llround(seconds)));
}

// A time, or "> limit" where it lies beyond the limit.
QString TimeOrBeyond(const std::optional<double>& seconds, double limit) {
    if (seconds)
        return Clock(*seconds);
    return QStringLiteral("> ") + QString::fromStdString(ClockText(static_cast<long long>(limit)));
}

QString SettingsText(const GameSettings& s) {
    return QStringLiteral("試遊の設定: ボール %1 px/s、加速 %2 %（上限 %3 倍）、パドル %4 px、"
                          "ボールの数 %5")
        .arg(s.ballSpeed)
        .arg(s.speedUp * 100)
        .arg(s.speedCap)
        .arg(s.paddleWidth)
        .arg(s.balls == UnlimitedBalls ? QStringLiteral("無制限") : QString::number(s.balls));
}

} // namespace

// Clear times of one player as bars, from 0 to the slowest clear.
class HistogramView : public QWidget {
  public:
    explicit HistogramView(QWidget* parent) : QWidget(parent) { setMinimumSize(150, 70); }
    void SetTimes(std::vector<double> times) {
        times_ = std::move(times);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        constexpr int Bins = 12;
        QPainter p(this);
        const QRect area = rect().adjusted(1, 1, -2, -14);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(area);
        if (times_.empty())
            return;
        const double top = std::max(1.0, *std::max_element(times_.begin(), times_.end()));
        std::array<int, Bins> counts{};
        for (double t : times_)
            ++counts[static_cast<std::size_t>(
                std::min(Bins - 1, static_cast<int>(t / top * Bins)))];
        const int most = *std::max_element(counts.begin(), counts.end());
        const double binWidth = area.width() / double(Bins);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Highlight));
        for (int i = 0; i < Bins; ++i) {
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
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect bar(0, 0, width() - 1, 12);
        for (int x = 0; x <= bar.width(); ++x) {
            p.setPen(CanvasHeatRamp.At(float(x) / float(std::max(1, bar.width()))));
            p.drawLine(x, bar.top(), x, bar.bottom());
        }
        p.setPen(palette().color(QPalette::WindowText));
        const QRect text(0, 14, width(), height() - 14);
        p.drawText(text, Qt::AlignLeft, QStringLiteral("早く落ちる"));
        p.drawText(text, Qt::AlignRight, QStringLiteral("最後まで残る"));
    }
};

} // namespace

struct AnalysisWindow::Job {
    BrickTable table{};
    GameSettings settings;
    std::uint64_t key = 0;
    std::atomic<bool> stop{false};
    // The window's thread alone touches these.
    explicit Job(std::size_t columns)
        : runs(columns), batchesLeft(columns), summarizing(columns), newRuns(columns) {}
    std::vector<std::vector<RunResult>> runs;
    std::vector<int> batchesLeft;
    int summariesLeft = 0; // figures being worked out on the pool
    // One summary per player at a time; runs that come meanwhile wait for
    // the next.
    std::vector<char> summarizing;
    std::vector<char> newRuns;
    int gamesToPlay = 0;
    int gamesDone = 0;
};

AnalysisWindow::AnalysisWindow(QWidget* owner)
    : QWidget(owner, Qt::Window), heat_(static_cast<std::size_t>(SlotCount), -1.0f) {
    setObjectName(QStringLiteral("AnalysisWindow"));
    setWindowTitle(QStringLiteral("難易度の分析"));
    // Figures that change never take the keyboard from the editor.
    setAttribute(Qt::WA_ShowWithoutActivating);

    // One thread fewer than the processors, so that the editor's keeps one,
    // and below everything else.
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    pool_.setThreadPriority(QThread::IdlePriority);

    calls_ = new CallInbox(this);
    restartTimer_ = new QTimer(this);
    restartTimer_->setSingleShot(true);
    restartTimer_->setInterval(RestartDelay);
    connect(restartTimer_, &QTimer::timeout, this, &AnalysisWindow::Restart);

    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    layout->addWidget(status_);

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

    showRandom_ = new QCheckBox(QStringLiteral("ランダムも表示する"), this);
    showRandom_->setObjectName(QStringLiteral("showRandom"));
    layout->addWidget(showRandom_);
    connect(showRandom_, &QCheckBox::toggled, this, [this] { Restart(); });
    heatMap_ = new QCheckBox(QStringLiteral("ヒートマップ"), this);
    heatMap_->setObjectName(QStringLiteral("heatMap"));
    layout->addWidget(heatMap_);
    layout->addWidget(new HeatLegend(this));
    connect(heatMap_, &QCheckBox::toggled, this, &AnalysisWindow::HeatMapChanged);
    // The player fitted to recorded play joins the columns, or leaves them.
    connect(&PlayRecordings::Instance(), &PlayRecordings::FittedChanged, this,
            &AnalysisWindow::PlayersChanged);
    ShowFittedNote();

    ShowFigures();
}

void AnalysisWindow::BuildColumns() {
    players_ = Players().All();
    const std::size_t n = players_.size();
    shown_.assign(n, {});
    hasFigures_.assign(n, false);
    cells_.assign(n, {});
    headers_.assign(n, nullptr);
    histograms_.assign(n, nullptr);
    QWidget* const old = figures_;
    figures_ = new QWidget(this);
    auto* grid = new QGridLayout(figures_);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int r = 0; r < RowCount; ++r)
        grid->addWidget(new QLabel(QString::fromUtf8(RowCaptions[std::size_t(r)]), figures_), r + 1,
                        0);
    grid->addWidget(new QLabel(QStringLiteral("クリア時間の分布"), figures_), RowCount + 1, 0,
                    Qt::AlignTop);
    for (int c = 0; c < Columns(); ++c) {
        const QString name = QString::fromStdString(players_[std::size_t(c)]->key);
        headers_[std::size_t(c)] =
            new QLabel(QString::fromStdString(players_[std::size_t(c)]->caption), figures_);
        grid->addWidget(headers_[std::size_t(c)], 0, c + 1, Qt::AlignRight);
        for (int r = 0; r < RowCount; ++r) {
            auto* cell = new QLabel(figures_);
            cell->setObjectName(QStringLiteral("%1_%2").arg(name).arg(r));
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(cell, r + 1, c + 1);
            cells_[std::size_t(c)].push_back(cell);
        }
        histograms_[std::size_t(c)] = new HistogramView(figures_);
        histograms_[std::size_t(c)]->setObjectName(QStringLiteral("histogram_%1").arg(name));
        grid->addWidget(histograms_[std::size_t(c)], RowCount + 1, c + 1);
    }
    if (old) {
        // The layout hands back the item that held the old columns.
        delete layout()->replaceWidget(old, figures_);
        delete old;
    }
}

void AnalysisWindow::PlayersChanged() {
    ShowFittedNote();
    if (Players().All() == players_)
        return;
    BuildColumns();
    Restart();
}

void AnalysisWindow::ShowFittedNote() {
    const PlayRecordings::FittedState fitted = PlayRecordings::Instance().Fitted();
    fittedNote_->setVisible(!fitted.player);
    // Before the recordings were first read, all the minutes are needed.
    const double more = fitted.minutesNeeded > 0 ? fitted.minutesNeeded : FittedMinutes;
    fittedNote_->setText(
        QStringLiteral("記録から推定：試遊であと %1 分プレイすると表示されます")
            .arg(QString::number(std::ceil(more * 10) / 10, 'f', more < 10 ? 1 : 0)));
}

AnalysisWindow::~AnalysisWindow() {
    StopGames();
    // Every game sees the stop flag within a step: this returns at once.
    pool_.waitForDone();
}

bool AnalysisWindow::PlayerShown(int player) const {
    return !players_[std::size_t(player)]->forComparison || showRandom_->isChecked();
}

void AnalysisWindow::SetStage(const BrickTable& table) {
    table_ = table;
    restartTimer_->start();
}

void AnalysisWindow::SetStageNow(const BrickTable& table) {
    table_ = table;
    restartTimer_->stop();
    Restart();
}

bool AnalysisWindow::Running() const {
    return job_ != nullptr;
}

int AnalysisWindow::GamesShown(std::string_view player) const {
    for (int c = 0; c < Columns(); ++c) {
        if (players_[std::size_t(c)]->key == player && hasFigures_[std::size_t(c)])
            return shown_[std::size_t(c)].summary.runs;
    }
    return 0;
}

bool AnalysisWindow::HeatMapShown() const {
    return heatMap_->isChecked();
}

void AnalysisWindow::SetHeatMapShown(bool shown) {
    heatMap_->setChecked(shown);
}

void AnalysisWindow::StopGames() {
    if (!job_)
        return;
    job_->stop = true;
    pool_.clear(); // batches not started never start
    job_.reset();
}

void AnalysisWindow::closeEvent(QCloseEvent* event) {
    restartTimer_->stop();
    StopGames();
    ShowFigures();
    QWidget::closeEvent(event);
}

void AnalysisWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    emit HeatMapChanged();
}

void AnalysisWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit HeatMapChanged();
}

void AnalysisWindow::Restart() {
    StopGames();
    restartTimer_->stop();
    settings_ = ReadPlaySettings();
    key_ = StageKey(table_, settings_);
    hasFigures_.assign(players_.size(), false);
    shown_.assign(players_.size(), {});

    // A stage with no brick in play plays no game.
    nothingToPlay_ =
        Summarize(table_, AnalysisOptions(CasualPlayer(), settings_), {}).nothingToPlay;
    if (nothingToPlay_) {
        ShowFigures();
        return;
    }
    auto job = std::make_shared<Job>(players_.size());
    job->table = table_;
    job->settings = settings_;
    job->key = key_;
    for (int c = 0; c < Columns(); ++c) {
        if (!PlayerShown(c))
            continue;
        if (const PlayerFigures* kept = cache_.Find(key_, players_[std::size_t(c)]->parameters)) {
            shown_[std::size_t(c)] = *kept;
            hasFigures_[std::size_t(c)] = true;
            continue;
        }
        job->batchesLeft[std::size_t(c)] =
            (AnalysisGames + AnalysisBatchGames - 1) / AnalysisBatchGames;
        job->gamesToPlay += AnalysisGames;
    }
    if (job->gamesToPlay > 0) {
        job_ = job;
        // Batches of every player in turn, so that each shows figures soon.
        for (int first = 0; first < AnalysisGames; first += AnalysisBatchGames) {
            for (int c = 0; c < Columns(); ++c) {
                if (job->batchesLeft[std::size_t(c)] == 0)
                    continue;
                const int count = std::min(AnalysisBatchGames, AnalysisGames - first);
                StartTask(pool_, [this, job, c, first, count, player = players_[std::size_t(c)]] {
                    if (job->stop)
                        return;
                    const SimulationOptions options =
                        AnalysisOptions(*player, job->settings, &job->stop);
                    auto runs = std::make_shared<std::vector<RunResult>>(
                        PlayBatch(job->table, options, first, count));
                    if (job->stop)
                        return;
                    gamesPlayed_ += static_cast<int>(runs->size());
                    calls_->Post([this, job, c, runs] { BatchDone(job, c, std::move(*runs)); });
                });
            }
        }
    }
    ShowFigures();
}

void AnalysisWindow::BatchDone(const std::shared_ptr<Job>& job, int player,
                               std::vector<RunResult> runs) {
    if (job != job_)
        return; // a stage that is no longer shown
    auto& mine = job->runs[std::size_t(player)];
    job->gamesDone += static_cast<int>(runs.size());
    --job->batchesLeft[std::size_t(player)];
    mine.insert(mine.end(), std::make_move_iterator(runs.begin()),
                std::make_move_iterator(runs.end()));
    if (job->summarizing[std::size_t(player)])
        job->newRuns[std::size_t(player)] = true;
    else
        SummarizeRuns(job, player);
    ShowFigures();
}

void AnalysisWindow::SummarizeRuns(const std::shared_ptr<Job>& job, int player) {
    // On the pool, ahead of the games waiting there, so that the window's
    // thread stays free.
    auto all = std::make_shared<std::vector<RunResult>>(job->runs[std::size_t(player)]);
    job->summarizing[std::size_t(player)] = true;
    ++job->summariesLeft;
    StartTask(
        pool_,
        [this, job, player, all, record = players_[std::size_t(player)]] {
            if (job->stop)
                return;
            const SimulationOptions options = AnalysisOptions(*record, job->settings);
            auto figures = std::make_shared<PlayerFigures>(FiguresOf(job->table, options, *all));
            calls_->Post([this, job, player, figures] { FiguresDone(job, player, *figures); });
        },
        1);
}

void AnalysisWindow::FiguresDone(const std::shared_ptr<Job>& job, int player,
                                 PlayerFigures figures) {
    if (job != job_)
        return;
    --job->summariesLeft;
    job->summarizing[std::size_t(player)] = false;
    if (job->newRuns[std::size_t(player)]) {
        job->newRuns[std::size_t(player)] = false;
        SummarizeRuns(job, player);
    }
    auto& shown = shown_[std::size_t(player)];
    // Figures over more games replace those over fewer, whatever the order
    // in which the pool finished them.
    if (!hasFigures_[std::size_t(player)] || figures.summary.runs > shown.summary.runs) {
        shown = std::move(figures);
        hasFigures_[std::size_t(player)] = true;
        if (shown.summary.runs >= AnalysisGames)
            cache_.Store(job->key, players_[std::size_t(player)]->parameters, shown);
    }
    if (job->gamesDone >= job->gamesToPlay && job->summariesLeft == 0)
        job_.reset();
    ShowFigures();
}

void AnalysisWindow::ShowPlayer(int player, const PlayerFigures* figures) {
    auto& cells = cells_[std::size_t(player)];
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

QStringList AnalysisWindow::FigureTexts(const SimulationResult& s) {
    const double limit = s.timeLimitSeconds;
    QStringList texts;
    texts << QStringLiteral("%1 %").arg(std::lround(s.clearedShare * 100));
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
    texts << QStringLiteral("%1 / %2").arg(s.runs).arg(AnalysisGames);
    return texts;
}

void AnalysisWindow::ShowFigures() {
    const bool nothing = nothingToPlay_;
    status_->setText(nothing ? QStringLiteral("ブロックがありません") : QString());
    figures_->setVisible(!nothing);
    settingsText_->setText(SettingsText(settings_));
    for (int c = 0; c < Columns(); ++c) {
        const bool shown = PlayerShown(c);
        headers_[std::size_t(c)]->setVisible(shown);
        histograms_[std::size_t(c)]->setVisible(shown);
        for (QLabel* cell : cells_[std::size_t(c)])
            cell->setVisible(shown);
        ShowPlayer(c, hasFigures_[std::size_t(c)] ? &shown_[std::size_t(c)] : nullptr);
    }
    progress_->setRange(0, job_ ? job_->gamesToPlay : 1);
    progress_->setValue(job_ ? job_->gamesDone : 1);
    progress_->setVisible(job_ != nullptr);
    UpdateHeat();
}

void AnalysisWindow::UpdateHeat() {
    std::vector<float> heat(static_cast<std::size_t>(SlotCount), -1.0f);
    const auto heatPlayer =
        std::find_if(players_.begin(), players_.end(),
                     [](const PlayerRegistry::Entry& p) { return p->key == DefaultPlayerKey; });
    const auto column = static_cast<std::size_t>(heatPlayer - players_.begin());
    if (heatPlayer != players_.end() && hasFigures_[column]) {
        const SimulationResult& s = shown_[column].summary;
        double latest = 0;
        for (const BrickFigures& b : s.bricks) {
            if (b.inReach)
                latest = std::max(latest, b.medianFallSeconds.value_or(s.timeLimitSeconds));
        }
        for (const BrickFigures& b : s.bricks) {
            if (!b.inReach || b.slot < 0 || b.slot >= SlotCount)
                continue;
            const double at = b.medianFallSeconds.value_or(s.timeLimitSeconds);
            heat[std::size_t(b.slot)] = latest > 0 ? float(at / latest) : 0.0f;
        }
    }
    if (heat != heat_) {
        heat_ = std::move(heat);
        emit HeatMapChanged();
    }
}

} // namespace dovrane
