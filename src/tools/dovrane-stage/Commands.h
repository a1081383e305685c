// The work of dovrane-stage's commands on one file each, and the loop that
// runs it over many files on all processors.
#pragma once

#include "Simulate.h"
#include "StageRender.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace dovrane::stage {

// Exit status: all is well; something was found (check, format --check); a
// usage error or a file that could not be read or written.
enum Status { Ok = 0, Found = 1, Failed = 2 };

inline const QString ProgramName = QStringLiteral("dovrane-stage");

// What one file gave: its standard output and error text and its status.
struct FileResult {
    QByteArray out;
    QByteArray err;
    int status = Ok;
};

// Runs work on every file, several at once on all processors (or one after
// the other, for work that uses all processors itself), and writes each
// file's output and errors in argument order. Returns the highest status.
enum class Files { AtOnce, InTurn };
int ForEachFile(const QStringList& files, const std::function<FileResult(const QString&)>& work,
                Files order = Files::AtOnce);

// check: diagnostics as "FILE:LINE:COLUMN: severity: message" lines, or one
// JSON object on one line.
FileResult CheckFile(const QString& file, bool json);

// format: rewrites the file in the writer's form unless reading drops text;
// with checkOnly, names a file that is not in that form and changes nothing.
FileResult FormatFile(const QString& file, bool checkOnly);

// export: the bricks as one JSON object on one line, or as CSV rows.
enum class ExportFormat { Json, Csv };
QByteArray CsvHeader();
FileResult ExportFile(const QString& file, ExportFormat format);

// render: the picture of the stage, scaled by a whole factor, to a PNG file
// that appears whole or not at all.
FileResult RenderFile(const QString& file, const QString& output, const RenderOptions& options,
                      int scale);

// simulate: plays the stage in auto play options.runs times on all
// processors and sums up how it plays; text lines, or one JSON object on one
// line.
FileResult SimulateFile(const QString& file, const SimulationOptions& options, bool json);

// The PNG name for a stage file in an output folder: its file name with the
// last extension replaced by ".png" ("a/stage01.DAT" -> "stage01.png").
QString PngName(const QString& file);

} // namespace dovrane::stage
