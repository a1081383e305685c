// How fast dovrane-stage goes against the floor of what it has to do.
//
//   check   `dovrane-stage check` of 10,000 stage files, against `cat` of
//           the same files to /dev/null: only reading them.
//   render  `dovrane-stage render -o DIR` of 1,000 of them, against
//           QImage::save of the same pictures (drawn beforehand) to PNG files
//           in a folder of the same file system, on as many threads as the
//           tool uses.
//
// It prints files per second and the ratios; it asserts nothing. Each
// figure is the best of a few runs, after one run that fills the page
// cache: wall time, and processor time (user and system, of the child
// process or of this one with its threads), which other work on a shared
// machine disturbs less. The stages are made from a fixed seed: bricks the editor
// could place in about half of the cells, in the writer's form, so check
// finds nothing to print. They go to a temporary folder (under TMPDIR, or
// /tmp), removed at the end.
//
// Usage: bench_stage_tool [--runs N] [--program PATH]

#include "Brick.h"
#include "StageFile.h"
#include "StageRender.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

#include <sys/resource.h>

using namespace dovrane;

namespace {

constexpr int CheckFiles = 10000;
constexpr int RenderFiles = 1000;

BrickTable RandomStage(std::mt19937& rng) {
    BrickTable t{};
    for (int k = 0; k < GridCellCount; ++k) {
        if (rng() % 2 == 0)
            continue;
        Brush brush;
        brush.Color = static_cast<std::int32_t>(rng() & 0xFFFFFF);
        brush.Hardness = static_cast<std::uint8_t>(rng() % 30 + 1);
        t[static_cast<std::size_t>(k)] = PlacedBrick(k, brush);
    }
    return t;
}

// Processor time used so far by this process and its threads, or by its
// children that have ended, in seconds.
double CpuSeconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Times {
    double wall = -1; // seconds, the best run
    double cpu = -1;  // processor seconds, the best run
};

// The best times of `runs` calls, after one that is not timed; `who` says
// whose processor time counts (RUSAGE_SELF or RUSAGE_CHILDREN).
Times Best(int runs, int who, const std::function<bool()>& once) {
    if (!once())
        return {};
    Times best{1e30, 1e30};
    for (int i = 0; i < runs; ++i) {
        const double cpu = CpuSeconds(who);
        QElapsedTimer timer;
        timer.start();
        if (!once())
            return {};
        best.wall = std::min(best.wall, static_cast<double>(timer.nsecsElapsed()) / 1e9);
        best.cpu = std::min(best.cpu, CpuSeconds(who) - cpu);
    }
    return best;
}

// Runs the program with its output thrown away; true if it exits with 0.
bool Run(const QString& program, const QStringList& args, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return false;
    }
    return true;
}

void Report(const char* what, int files, const Times& t) {
    std::printf("  %-34s %7.3f s %8.0f files/s   cpu %7.3f s %8.0f files/s\n", what, t.wall,
                files / t.wall, t.cpu, files / t.cpu);
}

void Ratio(const char* what, const Times& t, const Times& floor, double target) {
    std::printf("  %s: %.2f wall, %.2f cpu (target: within %.1f)\n", what, t.wall / floor.wall,
                t.cpu / floor.cpu, target);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    int runs = 5;
    QString program = QStringLiteral(DOVRANE_STAGE_PROGRAM);
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--program"))
            program = args[i + 1];
    }

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/dovrane-bench-tool-XXXXXX"));
    if (!dir.isValid())
        return 1;
    QDir(dir.path()).mkpath(QStringLiteral("png-tool"));
    QDir(dir.path()).mkpath(QStringLiteral("png-save"));

    std::mt19937 rng(20240613);
    QStringList names;
    std::vector<QImage> images;
    for (int i = 0; i < CheckFiles; ++i) {
        const BrickTable stage = RandomStage(rng);
        const QString name = QStringLiteral("stage%1.DAT").arg(i, 5, 10, QLatin1Char('0'));
        QFile f(dir.filePath(name));
        const std::string text = FormatStage(stage);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(text.data(), static_cast<qint64>(text.size())) !=
                static_cast<qint64>(text.size()))
            return 1;
        names << name;
        if (i < RenderFiles)
            images.push_back(RenderStage(stage));
    }
    const QStringList renderNames = names.mid(0, RenderFiles);

    std::printf("dovrane-stage: %s\nfiles in %s, %d threads, best of %d runs\n",
                qPrintable(program), qPrintable(dir.path()),
                QThreadPool::globalInstance()->maxThreadCount(), runs);

    std::printf("check of %d stage files\n", CheckFiles);
    const Times cat =
        Best(runs, RUSAGE_CHILDREN, [&] { return Run(QStringLiteral("cat"), names, dir.path()); });
    const Times check = Best(runs, RUSAGE_CHILDREN, [&] {
        return Run(program, QStringList{QStringLiteral("check")} + names, dir.path());
    });
    Report("cat FILES > /dev/null", CheckFiles, cat);
    Report("dovrane-stage check FILES", CheckFiles, check);
    Ratio("check / cat", check, cat, 2);

    std::printf("render of %d stages\n", RenderFiles);
    const Times save = Best(runs, RUSAGE_SELF, [&] {
        std::vector<int> indices(static_cast<std::size_t>(RenderFiles));
        for (int i = 0; i < RenderFiles; ++i)
            indices[static_cast<std::size_t>(i)] = i;
        QtConcurrent::blockingMap(indices, [&](int i) {
            images[static_cast<std::size_t>(i)].save(
                dir.filePath(QStringLiteral("png-save/%1.png").arg(i)), "PNG");
        });
        return true;
    });
    const Times render = Best(runs, RUSAGE_CHILDREN, [&] {
        return Run(program,
                   QStringList{QStringLiteral("render"), QStringLiteral("-o"),
                               QStringLiteral("png-tool")} +
                       renderNames,
                   dir.path());
    });
    Report("QImage::save of the pictures", RenderFiles, save);
    Report("dovrane-stage render -o DIR FILES", RenderFiles, render);
    Ratio("render / save", render, save, 1.3);
    return 0;
}
