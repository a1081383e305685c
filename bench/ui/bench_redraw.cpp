// The cost of one redraw tick of the real editor window with a full stage
// (a brick in each of the 480 cells and one in slot 480) and the grid on,
// beside the cost of filling the same pixels into a QImage with plain fills.
//
//   Tick/NothingChanged   a tick with no redraw due: what every tick costs
//                         while the user does nothing
//   Tick/SamePixels       a tick after a change that left every pixel as it
//                         was: the grid and all bricks are compared, none is
//                         written and nothing is repainted
//   Tick/AfterClear       a tick after the canvas was cleared: every box is
//                         written again and asks for its repaint
//   Tick/AfterClear+Paint the same tick and then the repaint that Qt does
//                         for it into the window's backing store
//   Floor/RowFill         the same boxes filled row by row with std::fill
//   Floor/RowFillAfterClear the same, with the caches disturbed as the clear
//                         and its repaint disturb them before the tick
//   Floor/QPainterFillRect the same boxes filled with QPainter::fillRect
//
// The window is shown on the offscreen platform. The ticks that follow a
// clear time only the tick itself, in CPU time of the thread (manual
// timing); the clear and the repaint of the whole canvas that precede it are
// left out. At the end a summary prints CPU time per tick against the
// row-fill floor: CPU time, not wall time, so that other work on a shared
// machine does not show up in the ratios.

#include "Brick.h"
#include "Canvas.h"
#include "Colors.h"
#include "Dovrane.h"
#include "Fonts.h"
#include "MenuItem.h"
#include "StageDocument.h"
#include "UiBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace dovrane;

namespace {

Dovrane* window = nullptr;

BrickTable FullStage() {
    BrickTable t{};
    for (int k = 0; k < GridCellCount; ++k) {
        const Brush brush{static_cast<std::int32_t>(0x00102030u * static_cast<unsigned>(k % 7 + 1)),
                          static_cast<std::uint8_t>(k % 30 + 1)};
        t[static_cast<std::size_t>(k)] = PlacedBrick(k, brush);
    }
    t[480] = Brick{100, 200, 30, 10, 0x000000FF, 4};
    return t;
}

// The window in the state the benchmarks start from: full stage, grid on,
// drawn once and repainted.
void Prepare() {
    window->findChild<StageDocument*>(QStringLiteral("Stage"))->Replace(FullStage(), QString());
    if (window->findChild<MenuItem*>(QStringLiteral("grid"))->Checked() == 0)
        window->grid_Click();
    window->ScheduleRedraw();
    window->Timer1_Timer();
    Repaint();
}

// The boxes a tick fills, clipped to the image, in the order it fills them.
std::vector<QRect> TickBoxes(const BrickTable& table) {
    std::vector<QRect> boxes;
    const QRect image(0, 0, CanvasWidth, CanvasHeight);
    for (int x = 0; x <= GridPixelWidth; x += CellWidth)
        boxes.push_back(QRect(QPoint(x, 0), QPoint(x, GridPixelHeight)) & image);
    for (int y = 0; y <= GridPixelHeight; y += CellHeight)
        boxes.push_back(QRect(QPoint(0, y), QPoint(GridPixelWidth, y)) & image);
    for (const Brick& b : table) {
        if (b.Hardness == 0)
            continue;
        const QRect box =
            QRect(QPoint(b.X + 1, b.Y + 1), QPoint(b.X + b.Width - 1, b.Y + b.Height - 1)) & image;
        if (!box.isEmpty())
            boxes.push_back(box);
    }
    return boxes;
}

std::vector<QRgb> BoxColors(const BrickTable& table) {
    std::vector<QRgb> colors(GridColumns + 1 + GridRows + 1, ToQRgb(Dovrane::GridLineColor));
    for (const Brick& b : table)
        if (b.Hardness != 0)
            colors.push_back(ToQRgb(b.Color));
    return colors;
}

void CountPixels(benchmark::State& state, const std::vector<QRect>& boxes) {
    std::int64_t pixels = 0;
    for (const QRect& r : boxes)
        pixels += std::int64_t{r.width()} * r.height();
    state.counters["boxes"] = static_cast<double>(boxes.size());
    state.counters["pixels"] = static_cast<double>(pixels);
}

void BM_Tick_NothingChanged(benchmark::State& state) {
    Prepare();
    for (auto _ : state)
        window->Timer1_Timer();
}

void BM_Tick_SamePixels(benchmark::State& state) {
    Prepare();
    for (auto _ : state) {
        window->ScheduleRedraw();
        window->Timer1_Timer();
    }
    CountPixels(state, TickBoxes(window->brickTable()));
}

void TickAfterClear(benchmark::State& state, bool withRepaint) {
    Prepare();
    for (auto _ : state) {
        window->findChild<Canvas*>(QStringLiteral("Picture1"))->Clear();
        Repaint();
        window->ScheduleRedraw();
        const double start = ThreadSeconds();
        window->Timer1_Timer();
        if (withRepaint)
            Repaint();
        const double stop = ThreadSeconds();
        if (!withRepaint)
            Repaint();
        state.SetIterationTime(stop - start);
    }
    CountPixels(state, TickBoxes(window->brickTable()));
}

void BM_Tick_AfterClear(benchmark::State& state) {
    TickAfterClear(state, false);
}

void BM_Tick_AfterClearAndPaint(benchmark::State& state) {
    TickAfterClear(state, true);
}

void RowFill(QImage& image, const std::vector<QRect>& boxes, const std::vector<QRgb>& colors) {
    uchar* const bits = image.bits();
    const auto stride = static_cast<std::size_t>(image.bytesPerLine());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QRect& r = boxes[i];
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(bits + static_cast<std::size_t>(y) * stride);
            std::fill(row + r.left(), row + r.right() + 1, colors[i]);
        }
    }
    benchmark::DoNotOptimize(bits);
    benchmark::ClobberMemory();
}

void BM_Floor_RowFill(benchmark::State& state) {
    const BrickTable table = FullStage();
    const std::vector<QRect> boxes = TickBoxes(table);
    const std::vector<QRgb> colors = BoxColors(table);
    QImage image(CanvasWidth, CanvasHeight, QImage::Format_RGB32);
    image.fill(ToQRgb(Dovrane::CanvasBackColor));
    for (auto _ : state)
        RowFill(image, boxes, colors);
    CountPixels(state, boxes);
}

// The same fills with the caches as a tick after a clear finds them: the
// image was just filled with the background and copied into a window-sized
// image, as the clear and its repaint do.
void BM_Floor_RowFillAfterClear(benchmark::State& state) {
    const BrickTable table = FullStage();
    const std::vector<QRect> boxes = TickBoxes(table);
    const std::vector<QRgb> colors = BoxColors(table);
    QImage image(CanvasWidth, CanvasHeight, QImage::Format_RGB32);
    QImage backingStore(window->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(ToQRgb(Dovrane::CanvasBackColor));
        QPainter(&backingStore)
            .drawImage(
                window->findChild<Canvas*>(QStringLiteral("Picture1"))->mapTo(window, QPoint()),
                image);
        const double start = ThreadSeconds();
        RowFill(image, boxes, colors);
        state.SetIterationTime(ThreadSeconds() - start);
    }
    CountPixels(state, boxes);
}

void BM_Floor_QPainterFillRect(benchmark::State& state) {
    const BrickTable table = FullStage();
    const std::vector<QRect> boxes = TickBoxes(table);
    const std::vector<QRgb> colors = BoxColors(table);
    QImage image(CanvasWidth, CanvasHeight, QImage::Format_RGB32);
    image.fill(ToQRgb(Dovrane::CanvasBackColor));
    for (auto _ : state) {
        QPainter painter(&image);
        for (std::size_t i = 0; i < boxes.size(); ++i)
            painter.fillRect(boxes[i], QColor(colors[i]));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        benchmark::ClobberMemory();
    }
    CountPixels(state, boxes);
}

BENCHMARK(BM_Tick_NothingChanged)->Name("Tick/NothingChanged")->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Tick_SamePixels)->Name("Tick/SamePixels")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tick_AfterClear)
    ->Name("Tick/AfterClear")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Tick_AfterClearAndPaint)
    ->Name("Tick/AfterClear+Paint")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_RowFill)->Name("Floor/RowFill")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_RowFillAfterClear)
    ->Name("Floor/RowFillAfterClear")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_QPainterFillRect)->Name("Floor/QPainterFillRect")->Unit(benchmark::kMicrosecond);

// Shows the usual table and keeps each benchmark's CPU time (the tick's own
// thread CPU time for the manually timed ones; the median when repetitions
// are asked for) for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            const double time = run.run_name.time_type == "manual_time" ? run.GetAdjustedRealTime()
                                                                        : run.GetAdjustedCPUTime();
            const double ns = time / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    median_[name] = ns;
            } else if (!times_.contains(name) || ns < times_[name]) {
                times_[name] = ns; // the fastest repetition without aggregates
            }
        }
    }

    void PrintSummary() const {
        auto time = [this](const std::string& name) {
            if (auto m = median_.find(name); m != median_.end())
                return m->second;
            auto t = times_.find(name);
            return t == times_.end() ? 0.0 : t->second;
        };
        const double hot = time("Floor/RowFill");
        const double cold = time("Floor/RowFillAfterClear");
        std::printf("\nSummary: CPU time per tick, and its ratio to the plain fills of the same "
                    "pixels\n  %-26s %12s %10s %18s\n",
                    "", "", "x RowFill", "x RowFillAfterClear");
        for (const char* name :
             {"Tick/NothingChanged", "Tick/SamePixels", "Tick/AfterClear", "Tick/AfterClear+Paint",
              "Floor/RowFill", "Floor/RowFillAfterClear", "Floor/QPainterFillRect"}) {
            const double ns = time(name);
            if (ns == 0.0)
                continue;
            std::printf("  %-26s %9.3f us", name, ns / 1e3);
            std::printf(" %10.2f", hot > 0.0 ? ns / hot : 0.0);
            std::printf(" %18.2f\n", cold > 0.0 ? ns / cold : 0.0);
        }
        std::printf("Targets: a tick after a change within 2 x the floor; a tick with nothing "
                    "changed under 1 us.\n");
    }

  private:
    std::map<std::string, double> times_, median_;
};

} // namespace

int main(int argc, char** argv) {
    PreferOffscreen();
    QApplication app(argc, argv);
    RegisterFontSubstitutions();
    auto editor = std::make_unique<Dovrane>();
    editor->show();
    QCoreApplication::processEvents();
    window = editor.get();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter(isatty(fileno(stdout)) ? SummaryReporter::OO_ColorTabular
                                                    : SummaryReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    window = nullptr;
    return 0;
}
