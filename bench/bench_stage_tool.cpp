// How dovrane-stage's time and memory grow with the number of files, and how
// fast it goes against the floor of what it has to do.
//
//   files   `check`, `check --json` and `export --format json` of 100, 1,000
//           and 10,000 stage files, clean and noisy, each against `cat` of
//           the same files to /dev/null (only reading them): wall time,
//           time per file, peak resident memory of the process, and the
//           ratio to cat. Memory should stay flat and the time per file
//           level as the number of files grows.
//   render  `dovrane-stage render -o DIR` of 1,000 stages, against
//           QImage::save of the same pictures (drawn beforehand) to PNG files
//           in a folder of the same file system, on as many threads as the
//           tool uses.
//
// It prints figures; it asserts nothing. Each figure is the best of a few
// runs, after one run that fills the page cache: wall time, processor time
// (user and system), which other work on a shared machine disturbs less, and
// the peak resident memory that the kernel reports for the child. The stages
// are made from a fixed seed. Clean: bricks the editor could place in about
// half of the cells, in the writer's form, so check finds nothing to print.
// Noisy: about a quarter of the cells hold a brick off its corner, too hard
// and too large, so that check prints some 400 warnings per file. They go to
// a temporary folder (under TMPDIR, or /tmp), removed at the end.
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
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dovrane;

namespace {

constexpr int MaxFiles = 10000;
constexpr int RenderFiles = 1000;

BrickTable CleanStage(std::mt19937& rng) {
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

BrickTable NoisyStage(std::mt19937& rng) {
    BrickTable t{};
    for (int k = 0; k < GridCellCount; ++k) {
        if (rng() % 4 != 0)
            continue;
        Brush brush;
        brush.Color = static_cast<std::int32_t>(rng() & 0xFFFFFF);
        brush.Hardness = static_cast<std::uint8_t>(rng() % 200 + 31);
        Brick b = PlacedBrick(k, brush);
        b.X = static_cast<std::int16_t>(b.X + 3);
        b.Width = 40;
        t[static_cast<std::size_t>(k)] = b;
    }
    return t;
}

bool WriteFile(const QString& path, const std::string& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.data(), static_cast<qint64>(text.size())) ==
                                               static_cast<qint64>(text.size());
}

struct Figures {
    double wall = -1;   // seconds
    double cpu = -1;    // processor seconds, user and system
    double peakMb = -1; // peak resident memory, MB
    bool ok = false;
};

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs the program in folder with its output to /dev/null and waits for it;
// its time and peak memory as the kernel counts them for that child alone.
// fork(), not vfork(): a child that shares this process's memory until it
// starts the program would inherit this process's peak; a forked one starts
// from what this process holds now, a few MB.
Figures Spawn(const QString& program, const QStringList& args, const QString& folder) {
    std::vector<QByteArray> bytes{QFile::encodeName(program)};
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray where = QFile::encodeName(folder);

    QElapsedTimer timer;
    timer.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0 || ::chdir(where.constData()) != 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Figures f;
    if (pid < 0)
        return f;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid)
        return f;
    f.wall = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    f.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    f.peakMb = static_cast<double>(usage.ru_maxrss) / 1024;
    // check exits 1 when it reports something; anything else is a failure.
    f.ok = WIFEXITED(status) && WEXITSTATUS(status) <= 1;
    if (!f.ok)
        std::fprintf(stderr, "%s %s failed\n", qPrintable(program), qPrintable(args.value(0)));
    return f;
}

// The best of `runs` runs after one that is not counted; peak memory as the
// highest of them.
Figures Best(int runs, const std::function<Figures()>& once) {
    if (!once().ok)
        return {};
    Figures best{1e30, 1e30, 0, true};
    for (int i = 0; i < runs; ++i) {
        const Figures f = once();
        if (!f.ok)
            return {};
        best.wall = std::min(best.wall, f.wall);
        best.cpu = std::min(best.cpu, f.cpu);
        best.peakMb = std::max(best.peakMb, f.peakMb);
    }
    return best;
}

// Processor time used so far by this process and its threads.
double SelfCpu() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    int runs = 3;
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
    for (const char* folder : {"clean", "noisy", "png-tool", "png-save"})
        QDir(dir.path()).mkpath(QLatin1String(folder));

    const QString cat = QStandardPaths::findExecutable(QStringLiteral("cat"));
    std::mt19937 rng(20240613);
    QStringList clean, noisy;
    for (int i = 0; i < MaxFiles; ++i) {
        const QString name = QStringLiteral("stage%1.DAT").arg(i, 5, 10, QLatin1Char('0'));
        const BrickTable stage = CleanStage(rng);
        if (!WriteFile(dir.filePath(QStringLiteral("clean/") + name), FormatStage(stage)) ||
            !WriteFile(dir.filePath(QStringLiteral("noisy/") + name), FormatStage(NoisyStage(rng))))
            return 1;
        clean << QStringLiteral("clean/") + name;
        noisy << QStringLiteral("noisy/") + name;
    }

    std::printf("dovrane-stage: %s\nfiles in %s, %d threads, best of %d runs\n",
                qPrintable(program), qPrintable(dir.path()),
                QThreadPool::globalInstance()->maxThreadCount(), runs);

    struct Command {
        const char* name;
        QStringList args;
    };
    const Command commands[] = {
        {"check", {QStringLiteral("check")}},
        {"check --json", {QStringLiteral("check"), QStringLiteral("--json")}},
        {"export --format json",
         {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("json")}},
    };
    std::printf("\n%-22s %-6s %6s %9s %9s %9s %9s %11s\n", "command", "files", "count", "wall s",
                "us/file", "cpu s", "peak MB", "wall / cat");
    const Figures catAlone = Spawn(cat, clean.mid(0, 100), dir.path());
    std::printf("%-22s %-6s %6d %9.3f %9s %9.3f %9.1f\n", "cat (the floor)", "clean", 100,
                catAlone.wall, "", catAlone.cpu, catAlone.peakMb);
    for (const auto& [kind, files] : {std::pair{"clean", clean}, std::pair{"noisy", noisy}}) {
        for (const Command& command : commands) {
            Figures first;
            Figures last;
            for (const int count : {100, 1000, MaxFiles}) {
                const QStringList some = files.mid(0, count);
                const Figures floor = Best(runs, [&] { return Spawn(cat, some, dir.path()); });
                const Figures tool =
                    Best(runs, [&] { return Spawn(program, command.args + some, dir.path()); });
                std::printf("%-22s %-6s %6d %9.3f %9.1f %9.3f %9.1f %11.2f\n", command.name, kind,
                            count, tool.wall, tool.wall / count * 1e6, tool.cpu, tool.peakMb,
                            tool.wall / floor.wall);
                if (count == 100)
                    first = tool;
                last = tool;
            }
            std::printf("%-22s %-6s  10,000 against 100 files: peak memory x %.2f, time per file "
                        "x %.2f wall, x %.2f cpu\n",
                        command.name, kind, last.peakMb / first.peakMb,
                        (last.wall / MaxFiles) / (first.wall / 100),
                        (last.cpu / MaxFiles) / (first.cpu / 100));
        }
    }

    std::printf("\nrender of %d stages\n", RenderFiles);
    const Figures render = Best(runs, [&] {
        return Spawn(program,
                     QStringList{QStringLiteral("render"), QStringLiteral("-o"),
                                 QStringLiteral("png-tool")} +
                         clean.mid(0, RenderFiles),
                     dir.path());
    });
    // The pictures are drawn only now, so that this process held little
    // while the children above were measured.
    std::vector<QImage> images;
    for (int i = 0; i < RenderFiles; ++i) {
        BrickTable table{};
        ReadStageFile(QFile::encodeName(dir.filePath(clean[i])).toStdString(), table);
        images.push_back(RenderStage(table));
    }
    Figures save;
    {
        std::vector<int> indices(static_cast<std::size_t>(RenderFiles));
        for (int i = 0; i < RenderFiles; ++i)
            indices[static_cast<std::size_t>(i)] = i;
        save = Best(runs, [&] {
            const double cpu = SelfCpu();
            QElapsedTimer timer;
            timer.start();
            QtConcurrent::blockingMap(indices, [&](int i) {
                images[static_cast<std::size_t>(i)].save(
                    dir.filePath(QStringLiteral("png-save/%1.png").arg(i)), "PNG");
            });
            Figures f;
            f.wall = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            f.cpu = SelfCpu() - cpu;
            f.ok = true;
            return f;
        });
    }
    std::printf("  %-34s %7.3f s %8.0f files/s   cpu %7.3f s\n", "QImage::save of the pictures",
                save.wall, RenderFiles / save.wall, save.cpu);
    std::printf("  %-34s %7.3f s %8.0f files/s   cpu %7.3f s   peak %.1f MB\n",
                "dovrane-stage render -o DIR FILES", render.wall, RenderFiles / render.wall,
                render.cpu, render.peakMb);
    std::printf("  render / save: %.2f wall, %.2f cpu\n", render.wall / save.wall,
                render.cpu / save.cpu);
    return 0;
}
