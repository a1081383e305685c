// The work of dovrane-stage's commands on one file each, and the loop that
// runs it over many files on all processors.
#pragma once

#include "FigureCache.h"
#include "Simulate.h"
#include "StageRender.h"
#include "StageSet.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace dovrane::stage {

// Exit status: all is well; something was found (check, format --check or
// --diff); a usage error, a file that could not be read or written, or one
// that was refused.
enum Status { Ok = 0, Found = 1, Failed = 2 };

inline const QString ProgramName = QStringLiteral("dovrane-stage");

// As a FILE: the standard input; as render's -o: the standard output.
inline const QString StandardStream = QStringLiteral("-");

// What one file gave: its standard output and error text and its status.
struct FileResult {
    QByteArray out;
    QByteArray err;
    int status = Ok;
};

// Runs work on every file and writes each file's output and errors in
// argument order, each as soon as it and the files before it are done (the
// standard output is handed on once the next file keeps it waiting 5 ms).
// AtOnce: a bounded number of files at a time on all processors, so that
// memory does not grow with the number of files; InTurn: one after the
// other, for work that uses all processors by itself. An exception out of
// work is that file's error. Returns the highest status; a failed write to
// out makes it Failed.
enum class Files { AtOnce, InTurn };
int ForEachFile(const QStringList& files, const std::function<FileResult(const QString&)>& work,
                Files order = Files::AtOnce, FILE* out = stdout, FILE* err = stderr);

// How many files AtOnce has in work or waiting to be printed at most.
qsizetype FilesInWork();

// check: diagnostics as "FILE:LINE:COLUMN: severity: message" lines, or one
// JSON object on one line. Found when there is an error, or with
// FailOn::Warning any diagnostic at all.
enum class FailOn { Error, Warning };
FileResult CheckFile(const QString& file, bool json, FailOn failOn = FailOn::Warning);

// format: rewrites the file in the writer's form (or, for "-", writes that
// form to the standard output); refuses a file that is empty, lossy or not a
// stage. With check or diff it changes nothing: check names a file that is
// not in that form, diff prints a unified diff of what would change.
struct FormatOptions {
    bool check = false;
    bool diff = false;
};
FileResult FormatFile(const QString& file, const FormatOptions& options = {});

// render, export and simulate refuse a file that is lossy or not a stage;
// with force they take what reading stores and report the problems as
// warnings.

// export: the bricks as one JSON object on one line, or as CSV rows.
enum class ExportFormat { Json, Csv };
QByteArray CsvHeader();
FileResult ExportFile(const QString& file, ExportFormat format, bool force = false);

// render: the picture of the stage, scaled by a whole factor, as a PNG.
// output "-" is the standard output; what is not a regular file (a device,
// a FIFO) is written into; a regular file is replaced whole or not at all,
// and only if it holds a PNG already or overwrite is set.
struct RenderTarget {
    QString output;
    bool overwrite = false;
};
FileResult RenderFile(const QString& file, const RenderTarget& target, const RenderOptions& options,
                      int scale, bool force = false);

// simulate: plays the stage options.runs times on all processors and sums
// up how it plays; text lines, or one JSON object on one line. A stage with
// nothing to play is the file's error. While it runs longer than a second
// and the standard error is a terminal, the games done show there. With
// kept set, the stage and its figures are appended to it.
struct SimulatedStage {
    QString file;
    BrickTable table{};
    SimulationResult result;
    // The bands that a set's targets give the player's median time to clear
    // and share of runs that cleared, for --chart.
    struct Targets {
        std::vector<Band> medianSeconds;
        std::vector<Band> clearShare;
    } targets;
};
// With rowNameWidth above 0 the text is one row of a table, the name padded
// to that width, under the lines of SimulationTableHeading; the row is named
// rowName, or the file when that is empty. With a cache, the figures kept
// there for the same stage and options are taken without a game, and
// figures played are kept there (a warning when they cannot be).
FileResult SimulateFile(const QString& file, const SimulationOptions& options, bool json,
                        bool force = false, std::vector<SimulatedStage>* kept = nullptr,
                        int rowNameWidth = 0, FigureCache* cache = nullptr,
                        const QByteArray& rowName = {});
// SimulateFile's steps, for those who play a stage more than once: reads the
// file, or refuses it as SimulateFile does (false, with result filled); and
// plays a table read so, or takes its figures from the cache (setting
// fromCache), adding warnings to result. Nothing, with an error in result,
// when the stage has nothing to play. The runs are not kept (perRun).
bool ReadForSimulate(const QString& file, bool force, BrickTable& table, FileResult& result);
std::optional<SimulationResult> PlayTable(const QString& file, const BrickTable& table,
                                          const SimulationOptions& options, FigureCache* cache,
                                          FileResult& result, bool* fromCache = nullptr);
// The figures as simulate writes them: a JSON object, and a row of the
// table under SimulationTableHeading.
QJsonObject FiguresJson(const QString& file, const SimulationResult& figures,
                        const SimulationOptions& options);
QByteArray FiguresRow(const QString& file, const SimulationResult& figures,
                      const SimulationOptions& options, int rowNameWidth,
                      const QByteArray& rowName = {});
QByteArray JsonLine(const QJsonObject& object);
// The rules in words: the preset's name when the ball and the paddle are
// one's, and the balls ("normal preset, 3 balls").
QByteArray SettingsText(const GameSettings& settings);
// A game time, or "> LIMIT" for none (beyond the limit).
QByteArray ClockOrBeyond(const std::optional<double>& seconds, double limit);

// What every row of the table shares (the player, or with severalPlayers
// none: each row names its own; the rules, the runs), and the names of its
// columns.
QByteArray SimulationTableHeading(const SimulationOptions& options, int rowNameWidth,
                                  bool severalPlayers = false);

// The figures per brick of simulated stages as CSV, with a header line.
QByteArray BrickCsv(const std::vector<SimulatedStage>& stages);
// Each stage as the editor draws it, one below the other, each brick tinted
// by the median time until it fell, a legend below. Needs a QGuiApplication.
QImage Heatmap(const std::vector<SimulatedStage>& stages);
// The set's difficulty curve: the median time to clear with the 10 to 90 %
// band, one step per stage. Needs a QGuiApplication.
QImage DifficultyChart(const std::vector<SimulatedStage>& stages);

// Writes an output of simulate or render: the standard output for "-",
// into what is not a regular file, or in place of a regular file through
// the safe replace - only of one that starts with `ours` unless overwrite
// is set. what names the kind of file in messages ("a PNG").
FileResult WriteOutput(const RenderTarget& target, const QByteArray& bytes, const QByteArray& ours,
                       const char* what);
// Writes bytes into the device or FIFO that stat() found at path (seen),
// without replacing it. What is opened must be that same file, and not a
// regular file or a folder, before anything is written into it. Empty, or
// the reason it failed.
QByteArray WriteInto(const std::string& path, const QByteArray& bytes, const struct stat& seen);
// Writes all of bytes to fd through write: 0, or the error (EIO for a write
// that writes nothing).
using WriteCall = ssize_t (*)(int, const void*, std::size_t);
int WriteAllTo(int fd, const QByteArray& bytes, WriteCall write = ::write);
inline const QByteArray PngSignature("\x89PNG\r\n\x1A\n", 8);

// The PNG name for a stage file in an output folder: its file name with the
// last extension replaced by ".png" ("a/stage01.DAT" -> "stage01.png").
QString PngName(const QString& file);

// The file's name as messages show it: its bytes, control characters as
// \xNN so that a name never breaks a line.
QByteArray Shown(const QString& file);

} // namespace dovrane::stage
