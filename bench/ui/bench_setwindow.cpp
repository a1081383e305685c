// The stage list against the clock, in the editor as a designer uses it, on
// a folder of 100 stages (small ones, of 1 to 12 bricks of hardness 1 to 3,
// so that a cold set fills in minutes rather than hours): from F7 to the list
// with every thumbnail; to the open stage's figures and to every stage's,
// with an empty cache (the time a cold set takes to fill); the memory the
// window adds to the editor; the redraw tick's wall-clock latency from its
// due time to the painted canvas, idle and while the set is analysed; and,
// in a new editor as after a restart, F7 to every stage's figures from the
// disk cache. Settings and kept figures go to a temporary folder, so that
// every run starts cold. Prints the figures.
//
//   QT_QPA_PLATFORM=offscreen bench_setwindow [STAGES]     (100 by default)
//
// Measure a Release build (-DCMAKE_BUILD_TYPE=Release): a debug build's games
// are many times slower.

#include "Dovrane.h"
#include "NativeName.h"
#include "ResidentMemory.h"
#include "SetListModel.h"
#include "SetWindow.h"
#include "StageFile.h"
#include "TickClock.h"
#include "Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace dovrane;
using dovrane::test::ResidentKiB;

namespace {

// Stage i: 1 to 12 bricks low on the wall, no two stages alike.
BrickTable StageNumber(int i) {
    BrickTable t{};
    const int bricks = 1 + i % 12;
    for (int b = 0; b < bricks; ++b) {
        const int cell = 12 * (20 + i / 12 % 10) + (b * 5 + i) % 12 + 12 * (b / 12);
        t[std::size_t(cell)] = PlacedBrick(cell, Brush{0x000000FF, std::uint8_t(1 + (i + b) % 3)});
    }
    return t;
}

bool AllFigures(const SetListModel& model) {
    for (int r = 0; r < model.rowCount(); ++r)
        if (!model.CompleteAt(r, "expert") || !model.CompleteAt(r, "casual"))
            return false;
    return true;
}

SetWindow* OpenList(Dovrane& editor) {
    editor.stageList_Click();
    SetWindow* list = editor.findChild<Workspace*>()->StageListShown();
    // The first paint of the window with its rows.
    QCoreApplication::sendPostedEvents();
    list->repaint();
    return list;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 2;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath(QStringLiteral("state"))));
    QApplication app(argc, argv);
    const int stages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const QString folder = home.filePath(QStringLiteral("set"));
    QDir().mkpath(folder);
    for (int i = 0; i < stages; ++i)
        if (!WriteStageFile(NativeName(QStringLiteral("%1/stage%2.DAT").arg(folder).arg(i + 1)),
                            StageNumber(i))) {
            std::fprintf(stderr, "cannot write the stages\n");
            return 2;
        }
    const QString first = folder + QStringLiteral("/stage1.DAT");

    long before = 0, listed = 0, filled = 0;
    {
        Dovrane editor;
        editor.show();
        if (!editor.OpenStage(first))
            return 2;
        TickClock ticks(editor);
        constexpr int Ticks = 300;
        std::vector<double> quiet, busy;
        for (int i = 0; i < Ticks; ++i)
            quiet.push_back(ticks.Sample([] {}));
        before = ResidentKiB();

        QElapsedTimer clock;
        clock.start();
        SetWindow* list = OpenList(editor);
        const double shown = double(clock.nsecsElapsed()) / 1e6;
        listed = ResidentKiB();
        SetListModel& model = list->Model();
        const int open = model.OpenRow();
        const double openDone = shown + RunUntil(
                                            [&] {
                                                return model.CompleteAt(open, "expert") &&
                                                       model.CompleteAt(open, "casual");
                                            },
                                            nullptr, 3600000);
        // The ticks while the others are analysed.
        while (!AllFigures(model) && busy.size() < std::size_t(Ticks))
            busy.push_back(ticks.Sample([] {}));
        const double all = double(clock.nsecsElapsed()) / 1e6 +
                           RunUntil([&] { return AllFigures(model); }, nullptr, 3600000);
        filled = ResidentKiB();
        std::printf("%d stages: F7 to the list with every thumbnail: %.0f ms (target: 1000 ms)\n",
                    stages, shown);
        std::printf("  the open stage's figures, both players: %.0f ms\n", openDone);
        std::printf("  every stage's figures from an empty cache (a cold set): %.1f s\n",
                    all / 1000);
        std::printf("  memory: %ld KiB before F7, +%ld KiB with the list shown, +%ld KiB once "
                    "filled (target: +20 MB)\n",
                    before, listed - before, filled - before);
        std::printf("redraw tick, due time to painted canvas (wall clock; the grid toggled):\n");
        PrintLatency("idle", quiet);
        PrintLatency("the set analysed", busy);
        std::printf("  p99 while analysed - p99 idle: %.2f ms (target: within 5 ms)\n",
                    Percentile(busy, 0.99) - Percentile(quiet, 0.99));
    }
    {
        // A restart: the figures are on disk.
        Dovrane editor;
        editor.show();
        if (!editor.OpenStage(first))
            return 2;
        QElapsedTimer clock;
        clock.start();
        SetWindow* list = OpenList(editor);
        const double all = double(clock.nsecsElapsed()) / 1e6 +
                           RunUntil([&] { return AllFigures(list->Model()); }, nullptr, 3600000);
        std::printf("after a restart, the disk cache warm: F7 to every stage's figures: %.0f ms "
                    "(target: 1000 ms)\n",
                    all);
    }
    return 0;
}
