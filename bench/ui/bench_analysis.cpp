// The difficulty window against the clock, in the editor as a designer uses
// it: from opening the first example and pressing F6 to the first figures of
// both players and to all of them; from an edit to updated figures; and the
// longest wait of the window's event loop (a 1 ms timer's late arrivals)
// while the games run, against the same with no games; and the redraw tick's
// latency by the wall clock, from the moment the tick is due to the end of the
// canvas's repaint that shows what it drew, with no games, with games running,
// and with games running and the heat map on. Prints the figures.
//
// For the tick's latency, a toggle of the grid (the heaviest tick: every brick
// and the grid are drawn again, and the whole canvas is repainted) starts the
// sleeping 10 ms timer, so the tick is due one interval later. While games
// run, each stage that is finished is followed by one not seen before, so
// that the pool never runs dry. The three loads take turns, twice.
//
//   QT_QPA_PLATFORM=offscreen bench_analysis
//
// Measure a Release build (-DCMAKE_BUILD_TYPE=Release): a debug build's games
// are many times slower.

#include "AnalysisWindow.h"
#include "Canvas.h"
#include "Dovrane.h"
#include "StageDocument.h"
#include "Workspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

using namespace dovrane;

namespace {

// Runs the event loop until done() or timeout ms; returns the ms it took,
// and the late arrivals of a 1 ms timer in *lateness.
double RunUntil(const std::function<bool()>& done, std::vector<double>* lateness,
                int timeout = 120000) {
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer tick;
    tick.start();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (lateness)
            lateness->push_back(std::max(0.0, double(tick.nsecsElapsed()) / 1e6 - 1.0));
        tick.restart();
    });
    timer.start();
    while (!done() && clock.elapsed() < timeout)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return double(clock.nsecsElapsed()) / 1e6;
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

// The wall-clock latency of the editor's redraw ticks. The canvas's repaint
// is run from within its event filter, so that the time after it is taken
// once the canvas is painted.
class TickClock : public QObject {
  public:
    explicit TickClock(Dovrane& editor) : editor_(editor) {
        timer_ = editor.findChild<QTimer*>(QStringLiteral("Timer1"));
        canvas_ = editor.findChild<Canvas*>(QStringLiteral("Picture1"));
        canvas_->installEventFilter(this);
        // Connected after the editor's own slot: runs once the tick is done.
        connect(timer_, &QTimer::timeout, this, [this] {
            if (due_ > 0)
                ticked_ = true;
        });
        clock_.start();
    }

    // One sample: the ms from the tick's due time to the painted canvas.
    // `between` runs while the event loop waits for the timer to sleep.
    double Sample(const std::function<void()>& between) {
        while (timer_->isActive()) {
            between();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        }
        ticked_ = false;
        painted_ = 0;
        due_ = Now() + double(timer_->interval());
        editor_.grid_Click();
        while (painted_ == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        due_ = 0;
        return painted_;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != canvas_ || event->type() != QEvent::Paint || !ticked_ || inside_)
            return false;
        inside_ = true;
        static_cast<QObject*>(canvas_)->event(event);
        inside_ = false;
        painted_ = Now() - due_;
        ticked_ = false;
        return true;
    }

  private:
    double Now() const { return double(clock_.nsecsElapsed()) / 1e6; }

    Dovrane& editor_;
    QTimer* timer_ = nullptr;
    Canvas* canvas_ = nullptr;
    QElapsedTimer clock_;
    double due_ = 0;
    double painted_ = 0;
    bool ticked_ = false;
    bool inside_ = false;
};

void PrintLatency(const char* load, const std::vector<double>& ms) {
    std::printf("  %-30s p50 %6.2f  p90 %6.2f  p99 %6.2f  max %6.2f ms  (%zu ticks)\n", load,
                Percentile(ms, 0.5), Percentile(ms, 0.9), Percentile(ms, 0.99), Percentile(ms, 1.0),
                ms.size());
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Dovrane editor;
    editor.show();
    if (!editor.OpenStage(QStringLiteral(DOVRANE_EXAMPLES "/01-classic.DAT"))) {
        std::fprintf(stderr, "cannot open the example\n");
        return 2;
    }
    std::vector<double> idle;
    RunUntil([] { return false; }, &idle, 1000);

    editor.analysis_Click();
    AnalysisWindow* w = editor.findChild<Workspace*>()->AnalysisWindowShown();
    const auto both = [w] { return w->GamesShown("expert") > 0 && w->GamesShown("casual") > 0; };
    std::vector<double> busy;
    const double first = RunUntil(both, &busy);
    const double all = first + RunUntil([w] { return !w->Running(); }, &busy);
    std::printf("F6 to first figures: %.0f ms; to all %d games per player: %.0f ms\n", first,
                AnalysisGames, all);

    // An edit: one more brick, as a click of the pen would place it.
    auto* document = editor.findChild<StageDocument*>(QStringLiteral("Stage"));
    BrickTable t = document->Table();
    const std::size_t slot = std::size_t(
        std::find_if(t.begin(), t.begin() + 480, [](const Brick& b) { return b.Hardness == 0; }) -
        t.begin());
    document->SetSlot(int(slot), PlacedBrick(int(slot), Brush{0x0000FF00, 3}));
    document->EndStroke(QStringLiteral("ペン"));
    const double restart = RunUntil([w] { return w->Running(); }, nullptr);
    const double edited = restart + RunUntil([w] { return w->GamesShown("casual") > 0; }, &busy);
    std::printf("edit to updated figures: %.0f ms (%d ms of it the pause before the games)\n",
                edited, AnalysisWindow::RestartDelay);
    RunUntil([w] { return !w->Running(); }, &busy);

    std::printf("event loop lateness of a 1 ms timer, idle: p99 %.2f ms, max %.2f ms\n",
                Percentile(idle, 0.99), Percentile(idle, 1.0));
    std::printf("event loop lateness of a 1 ms timer, games running: p99 %.2f ms, max %.2f ms\n",
                Percentile(busy, 0.99), Percentile(busy, 1.0));

    // The redraw tick against the wall clock, with and without games.
    TickClock ticks(editor);
    const BrickTable shown = document->Table();
    int variant = 0;
    const auto keepGamesRunning = [&] {
        if (w->Running())
            return;
        // A stage not seen before: one brick's hardness and place differ.
        BrickTable next = shown;
        const int k = variant++;
        const int cell = 12 * 20 + k % 96;
        next[std::size_t(cell)] =
            PlacedBrick(cell, Brush{0x000000FF, std::uint8_t(1 + k / 96 % 30)});
        w->SetStageNow(next);
    };
    const auto nothing = [] {};
    constexpr int Ticks = 300;
    std::vector<double> quiet, games, gamesHeat;
    int gamesBefore = 0;
    for (int round = 0; round < 2; ++round) {
        w->close();
        for (int i = 0; i < Ticks; ++i)
            quiet.push_back(ticks.Sample(nothing));
        editor.analysis_Click();
        gamesBefore = w->GamesPlayed();
        for (int i = 0; i < Ticks; ++i)
            games.push_back(ticks.Sample(keepGamesRunning));
        w->SetHeatMapShown(true);
        for (int i = 0; i < Ticks; ++i)
            gamesHeat.push_back(ticks.Sample(keepGamesRunning));
        w->SetHeatMapShown(false);
    }
    std::printf("redraw tick, due time to painted canvas (wall clock; the grid toggled, so "
                "every brick is drawn):\n");
    PrintLatency("no games", quiet);
    PrintLatency("games running", games);
    PrintLatency("games running, heat map on", gamesHeat);
    std::printf("  p99 with games - p99 without: %.2f ms; with the heat map: %.2f ms "
                "(target: within 5 ms); %d games in the last round\n",
                Percentile(games, 0.99) - Percentile(quiet, 0.99),
                Percentile(gamesHeat, 0.99) - Percentile(quiet, 0.99),
                w->GamesPlayed() - gamesBefore);
    return 0;
}
