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
// Then the figures kept on disk: the entries that the window keeps for the
// first example are written (the same games, played at once on every
// processor rather than on the window's idle threads), a new editor, as after
// a restart, opens the example, and F6 shows them; and the size of the cache
// once it holds the window's figures of every example. Settings and kept
// figures go to a temporary folder (XDG_CONFIG_HOME, XDG_CACHE_HOME), so that
// every run starts cold, under the default rules.
//
//   QT_QPA_PLATFORM=offscreen bench_analysis [--kept]
//
// --kept measures the figures kept on disk alone.
//
// Measure a Release build (-DCMAKE_BUILD_TYPE=Release): a debug build's games
// are many times slower.

#include "AnalysisService.h"
#include "AnalysisWindow.h"
#include "Canvas.h"
#include "Dovrane.h"
#include "FigureCache.h"
#include "PlaySettingsDialog.h"
#include "StageDocument.h"
#include "TickClock.h"
#include "Workspace.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace dovrane;

// Opens the example in a new editor, presses F6 and waits for all figures of
// both players; returns the ms from F6 to them, and the games played in
// *played.
double AllFiguresOf(const QString& example, int* played) {
    Dovrane editor;
    editor.show();
    if (!editor.OpenStage(example)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(example));
        std::exit(2);
    }
    QElapsedTimer clock;
    clock.start();
    editor.analysis_Click();
    AnalysisWindow* w = editor.findChild<Workspace*>()->AnalysisWindowShown();
    RunUntil(
        [w] {
            return !w->Running() && w->GamesShown("expert") == AnalysisGames &&
                   w->GamesShown("casual") == AnalysisGames;
        },
        nullptr);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    *played = w->GamesPlayed();
    return ms;
}

// Keeps in the cache folder the figures that the difficulty window keeps for
// the example (both players, the rules of 試遊の設定), from the same games.
void KeepFigures(const QString& example) {
    Dovrane reader;
    if (!reader.OpenStage(example)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(example));
        std::exit(2);
    }
    const BrickTable table = reader.brickTable();
    FigureCache cache(FigureCache::DefaultFolder());
    for (const char* key : {"expert", "casual"}) {
        SimulationOptions options = AnalysisOptions(*Players().Find(key), ReadPlaySettings());
        options.threads = 0; // every processor
        std::string reason;
        if (!cache.Store(FiguresRequest(table, options), FiguresOf(SimulateStage(table, options)),
                         &reason)) {
            std::fprintf(stderr, "figures not kept: %s\n", reason.c_str());
            std::exit(2);
        }
    }
}

void MeasureKept(const QTemporaryDir& home) {
    // A restart: the figures of the first example, kept on disk before.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("kept"))));
    const QString classic = QStringLiteral(DOVRANE_EXAMPLES "/01-classic.DAT");
    KeepFigures(classic);
    int played = 0;
    const double warm = AllFiguresOf(classic, &played);
    std::printf("F6 after a restart, figures kept on disk: all %d games' figures in %.1f ms "
                "(target: 100 ms), %d games played\n",
                2 * AnalysisGames, warm, played);

    // The cache of the window's figures of every example, in a folder of its own.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("examples"))));
    const QStringList examples = QDir(QStringLiteral(DOVRANE_EXAMPLES))
                                     .entryList({QStringLiteral("*.DAT")}, QDir::Files, QDir::Name);
    int gamesShown = 0;
    for (const QString& name : examples) {
        KeepFigures(QStringLiteral(DOVRANE_EXAMPLES "/") + name);
        AllFiguresOf(QStringLiteral(DOVRANE_EXAMPLES "/") + name, &played);
        gamesShown += played;
    }
    FigureCache cache(FigureCache::DefaultFolder());
    const QStringList entries =
        QDir(QString::fromStdString(cache.Folder())).entryList({QStringLiteral("*.figures")});
    std::printf("the cache with the difficulty window's figures of the %lld examples: %llu bytes "
                "in %lld entries (F6 on each played %d games)\n",
                static_cast<long long>(examples.size()),
                static_cast<unsigned long long>(cache.SizeOnDisk()),
                static_cast<long long>(entries.size()), gamesShown);
}

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 2;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--kept"))) {
        MeasureKept(home);
        return 0;
    }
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
    w->close();

    MeasureKept(home);
    return 0;
}
