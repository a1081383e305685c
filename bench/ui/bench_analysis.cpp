// The difficulty window against the clock, in the editor as a designer uses
// it: from opening the first example and pressing F6 to the first figures of
// both players and to all of them; from an edit to updated figures; and the
// longest wait of the window's event loop (a 1 ms timer's late arrivals)
// while the games run, against the same with no games. Prints the figures.
//
//   QT_QPA_PLATFORM=offscreen bench_analysis
//
// Measure a Release build (-DCMAKE_BUILD_TYPE=Release): a debug build's games
// are many times slower.

#include "AnalysisWindow.h"
#include "Dovrane.h"
#include "StageDocument.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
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
    AnalysisWindow* w = editor.AnalysisWindowShown();
    const auto both = [w] {
        return w->GamesShown(PlayerKind::Expert) > 0 && w->GamesShown(PlayerKind::Casual) > 0;
    };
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
    const double edited =
        restart + RunUntil([w] { return w->GamesShown(PlayerKind::Casual) > 0; }, &busy);
    std::printf("edit to updated figures: %.0f ms (%d ms of it the pause before the games)\n",
                edited, AnalysisWindow::RestartDelay);
    RunUntil([w] { return !w->Running(); }, &busy);

    std::printf("event loop lateness of a 1 ms timer, idle: p99 %.2f ms, max %.2f ms\n",
                Percentile(idle, 0.99), Percentile(idle, 1.0));
    std::printf("event loop lateness of a 1 ms timer, games running: p99 %.2f ms, max %.2f ms\n",
                Percentile(busy, 0.99), Percentile(busy, 1.0));
    return 0;
}
