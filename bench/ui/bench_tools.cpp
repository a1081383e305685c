// How long the biggest edits of the drawing tools take to reach the screen,
// against the period of the canvas's redraw tick: a fill that places all 480
// cells, one that erases them, and a paste of all 480, each with mirror
// painting on, in the real editor window. Each run times, in wall-clock and
// in thread CPU time, the click (or the paste and its Enter), the next tick
// and the repaint that Qt does for it; then undo puts the stage back,
// untimed. It also prints how much of the canvas each repaint covered.
//
//   bench_tools [RUNS]      (default 200)
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "Brick.h"
#include "Canvas.h"
#include "Dovrane.h"
#include "Fonts.h"
#include "MenuItem.h"
#include "PaintRecorder.h"
#include "StageDocument.h"
#include "UiBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace dovrane;
using dovrane::test::PaintRecorder;

namespace {

class Bench {
  public:
    Bench() {
        window_.show();
        QCoreApplication::processEvents();
        canvas_ = window_.findChild<Canvas*>(QStringLiteral("Picture1"));
        document_ = window_.findChild<StageDocument*>(QStringLiteral("Stage"));
    }

    void mouse(QEvent::Type type, Qt::MouseButton button, double x, double y) {
        const QPointF local = QPointF(x, y) + canvas_->ClientOrigin();
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QMouseEvent event(type, local, canvas_->mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(canvas_, &event);
    }
    void click(Qt::MouseButton button, double x, double y) {
        mouse(QEvent::MouseButtonPress, button, x, y);
        mouse(QEvent::MouseButtonRelease, button, x, y);
    }
    void enter() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(canvas_, &press);
    }
    void settle() {
        window_.ScheduleRedraw();
        window_.Timer1_Timer();
        Repaint();
    }
    void setStage(const BrickTable& table) {
        document_->Replace(table, QString());
        settle();
    }

    // Times act, the next tick and the repaint, runs times; undo puts the
    // stage back after each.
    void measure(const char* name, int runs, const std::function<void()>& act) {
        std::vector<double> wall, cpu;
        QRegion painted;
        for (int i = 0; i < runs; ++i) {
            PaintRecorder recorder;
            canvas_->installEventFilter(&recorder);
            QElapsedTimer clock;
            clock.start();
            const double cpuStart = ThreadSeconds();
            act();
            window_.Timer1_Timer();
            Repaint();
            cpu.push_back((ThreadSeconds() - cpuStart) * 1e3);
            wall.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            canvas_->removeEventFilter(&recorder);
            painted = recorder.painted;
            window_.undo_Click();
            settle();
        }
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        const auto at = [](const std::vector<double>& v, double q) {
            return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
        };
        long pixels = 0;
        for (const QRect& r : painted)
            pixels += static_cast<long>(r.width()) * r.height();
        const double tick = Dovrane::RedrawInterval;
        std::printf("%-34s wall median %6.3f ms, 90%% %6.3f, worst %6.3f; CPU median %6.3f ms"
                    " | median %5.1f%% of a %g ms tick | repainted %ld of %d pixels\n",
                    name, at(wall, 0.5), at(wall, 0.9), wall.back(), at(cpu, 0.5),
                    100 * at(wall, 0.5) / tick, tick, pixels, CanvasWidth * CanvasHeight);
    }

    Dovrane window_;
    Canvas* canvas_ = nullptr;
    StageDocument* document_ = nullptr;
};

BrickTable FullStage() {
    BrickTable t{};
    for (int k = 0; k < GridCellCount; ++k)
        t[static_cast<std::size_t>(k)] = PlacedBrick(k, Brush{0x00FF8000, 5});
    return t;
}

} // namespace

int main(int argc, char** argv) {
    PreferOffscreen();
    QApplication app(argc, argv);
    RegisterFontSubstitutions();
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    if (runs <= 0) {
        std::fprintf(stderr, "usage: bench_tools [RUNS]\n");
        return 2;
    }
    Bench bench;
    Dovrane& w = bench.window_;
    w.findChild<MenuItem*>(QStringLiteral("grid"))->Action()->trigger();
    w.mirror_Click();
    std::printf("bench_tools: %d runs each, grid and mirror painting on; the tick's period is "
                "%d ms\n",
                runs, Dovrane::RedrawInterval);

    w.Tool_Click(Dovrane::FillIndex);
    bench.setStage(BrickTable{});
    bench.measure("fill placing 480 cells", runs, [&] { bench.click(Qt::LeftButton, 45, 23); });
    bench.setStage(FullStage());
    bench.measure("fill erasing 480 cells", runs, [&] { bench.click(Qt::RightButton, 45, 23); });

    // The whole stage on the clipboard, pasted into an empty one.
    w.Tool_Click(Dovrane::SelectIndex);
    bench.mouse(QEvent::MouseButtonPress, Qt::LeftButton, 5, 5);
    bench.mouse(QEvent::MouseMove, Qt::LeftButton, 355, 395);
    bench.mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 355, 395);
    w.copy_Click();
    bench.setStage(BrickTable{});
    bench.measure("paste of 480 cells (Ctrl+V, Enter)", runs, [&] {
        w.paste_Click();
        bench.enter();
    });
    return 0;
}
