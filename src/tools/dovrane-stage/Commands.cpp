#include "Commands.h"

#include "Colors.h"
#include "Game.h"
#include "StageDiagnosis.h"
#include "StageFile.h"

#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dovrane::stage {

namespace {

std::string Native(const QString& file) {
    return QFile::encodeName(file).toStdString();
}

// The file's name as it was given, for messages.
QByteArray Shown(const QString& file) {
    return QFile::encodeName(file);
}

QByteArray Error(const QByteArray& message) {
    return ProgramName.toUtf8() + ": " + message + '\n';
}

QString Reason(const StageReadResult& read) {
    return read.status == StageReadResult::Status::Missing
               ? QStringLiteral("No such file or directory")
               : QString::fromLocal8Bit(read.reason);
}

FileResult CannotRead(const QString& file, const StageReadResult& read) {
    FileResult result;
    result.status = Failed;
    result.err = Error(Shown(file) + ": " + Reason(read).toUtf8());
    return result;
}

// Reads the file as the editor's Open does, onto a table of zeros.
StageReadResult Read(const QString& file, BrickTable& table) {
    table = BrickTable{};
    return ReadStageFile(Native(file), table);
}

bool Succeeded(const StageReadResult& read) {
    return read.status == StageReadResult::Status::Read;
}

QByteArray Where(const QString& file, const StagePosition& at) {
    return Shown(file) + ':' + QByteArray::number(static_cast<qulonglong>(at.line)) + ':' +
           QByteArray::number(static_cast<qulonglong>(at.column));
}

QJsonObject ToJson(const Diagnostic& d) {
    QJsonObject o{{QStringLiteral("line"), static_cast<qint64>(d.at.line)},
                  {QStringLiteral("column"), static_cast<qint64>(d.at.column)},
                  {QStringLiteral("severity"), QLatin1String(SeverityName(d.severity))},
                  {QStringLiteral("kind"), QLatin1String(KindName(d.kind))},
                  {QStringLiteral("message"), QString::fromStdString(d.message)}};
    if (d.slot >= 0)
        o.insert(QStringLiteral("slot"), d.slot);
    if (d.field >= 0)
        o.insert(QStringLiteral("field"),
                 QLatin1String(StageFieldName(static_cast<StageField>(d.field))));
    if (!d.others.empty()) {
        QJsonArray others;
        for (const int s : d.others)
            others.append(s);
        o.insert(QStringLiteral("overlaps"), others);
    }
    return o;
}

QByteArray JsonLine(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// True when the file holds exactly text.
bool FileHolds(const QString& file, const std::string& text) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() != static_cast<qint64>(text.size()))
        return false;
    const QByteArray bytes = f.readAll();
    return bytes.size() == static_cast<qsizetype>(text.size()) &&
           std::equal(bytes.begin(), bytes.end(), text.begin());
}

// A CSV field: quoted, with quotes doubled, when it holds a comma, a quote or
// a line end.
QByteArray CsvField(const QByteArray& text) {
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    QByteArray quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

} // namespace

int ForEachFile(const QStringList& files, const std::function<FileResult(const QString&)>& work,
                Files order) {
    QFuture<FileResult> results;
    if (order == Files::AtOnce)
        results = QtConcurrent::mapped(files, work);
    int status = Ok;
    for (int i = 0; i < files.size(); ++i) {
        const FileResult r = order == Files::AtOnce ? results.resultAt(i) : work(files[i]);
        if (!r.out.isEmpty())
            std::fwrite(r.out.constData(), 1, static_cast<std::size_t>(r.out.size()), stdout);
        if (!r.err.isEmpty()) {
            std::fflush(stdout); // keeps the two streams in argument order on a terminal
            std::fwrite(r.err.constData(), 1, static_cast<std::size_t>(r.err.size()), stderr);
        }
        status = std::max(status, r.status);
    }
    // A full disk or a closed pipe under the output is a failure, not a
    // silent success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const QByteArray message =
            Error("cannot write the standard output: " + QByteArray(std::strerror(errno)));
        std::fwrite(message.constData(), 1, static_cast<std::size_t>(message.size()), stderr);
        status = Failed;
    }
    return status;
}

namespace {

QByteArray Clock(double seconds) {
    return QByteArray::fromStdString(GameClock(seconds));
}

QJsonValue Seconds(const std::optional<double>& s) {
    return s ? QJsonValue(*s) : QJsonValue();
}

} // namespace

FileResult SimulateFile(const QString& file, const SimulationOptions& options, bool json) {
    BrickTable table;
    const StageReadResult read = Read(file, table);
    if (!Succeeded(read))
        return CannotRead(file, read);
    const SimulationResult r = SimulateStage(table, options);
    FileResult result;
    if (json) {
        result.out = JsonLine({
            {QStringLiteral("file"), file},
            {QStringLiteral("runs"), r.runs},
            {QStringLiteral("seed"), QString::number(options.seed)},
            {QStringLiteral("timeLimitSeconds"), options.timeLimitSeconds},
            {QStringLiteral("clearedRuns"), r.clearedRuns},
            {QStringLiteral("clearedShare"), r.clearedShare},
            {QStringLiteral("medianClearSeconds"), Seconds(r.medianClearSeconds)},
            {QStringLiteral("p90ClearSeconds"), Seconds(r.p90ClearSeconds)},
            {QStringLiteral("medianHits"), r.medianHits},
            {QStringLiteral("bricks"), r.bricksInPlay},
            {QStringLiteral("totalHardness"), r.totalHardness},
        });
        return result;
    }
    QByteArray& out = result.out;
    out += Shown(file) + ": " + QByteArray::number(r.runs) + " runs in auto play, seed " +
           QByteArray::number(static_cast<qulonglong>(options.seed)) + ", time limit " +
           Clock(options.timeLimitSeconds) + '\n';
    out += "  cleared: " + QByteArray::number(r.clearedRuns) + " of " + QByteArray::number(r.runs) +
           " (" + QByteArray::number(100 * r.clearedShare, 'f', 1) + "%)\n";
    if (r.medianClearSeconds && r.p90ClearSeconds)
        out += "  time to clear: median " + Clock(*r.medianClearSeconds) + ", 90th percentile " +
               Clock(*r.p90ClearSeconds) + '\n';
    else
        out += "  time to clear: no run cleared the stage within the limit\n";
    out += "  brick hits: median " + QByteArray::number(r.medianHits, 'g', 10) + " per run\n";
    out += "  total hardness: " + QByteArray::number(r.totalHardness) + " in " +
           QByteArray::number(r.bricksInPlay) + " bricks\n";
    return result;
}

FileResult CheckFile(const QString& file, bool json) {
    StageCheck check;
    const StageReadResult read = CheckStageFile(Native(file), check);
    if (!Succeeded(read)) {
        FileResult failed = CannotRead(file, read);
        if (json)
            failed.out =
                JsonLine({{QStringLiteral("file"), file}, {QStringLiteral("error"), Reason(read)}});
        return failed;
    }
    FileResult result;
    if (!check.diagnostics.empty())
        result.status = Found;
    if (json) {
        QJsonArray diagnostics;
        for (const Diagnostic& d : check.diagnostics)
            diagnostics.append(ToJson(d));
        result.out = JsonLine(
            {{QStringLiteral("file"), file}, {QStringLiteral("diagnostics"), diagnostics}});
        return result;
    }
    for (const Diagnostic& d : check.diagnostics)
        result.out += Where(file, d.at) + ": " + SeverityName(d.severity) + ": " +
                      QByteArray::fromStdString(d.message) + '\n';
    return result;
}

FileResult FormatFile(const QString& file, bool checkOnly) {
    StageCheck check;
    const StageReadResult read = CheckStageFile(Native(file), check);
    if (!Succeeded(read))
        return CannotRead(file, read);
    FileResult result;
    const std::string text = FormatStage(check.table);
    if (FileHolds(file, text))
        return result;
    // Formatting such a file would lose the text that reading drops.
    const Diagnostic* dropped = check.DroppedText();
    const QByteArray why = dropped ? Where(file, dropped->at) + ": reading drops text: " +
                                         QByteArray::fromStdString(dropped->message)
                                   : QByteArray();
    if (checkOnly) {
        result.status = Found;
        result.out = Shown(file) + '\n';
        if (dropped)
            result.err = Error(why + " (format would leave the file as it is)");
        return result;
    }
    if (dropped) {
        result.status = Failed;
        result.err = Error(why + " (file left as it is)");
        return result;
    }
    std::string reason;
    if (!WriteStageFile(Native(file), check.table, &reason)) {
        result.status = Failed;
        result.err =
            Error("cannot write " + Shown(file) + ": " + QString::fromLocal8Bit(reason).toUtf8());
    }
    return result;
}

QByteArray CsvHeader() {
    return "file,slot,column,row,hardness,color,x,y,width,height\n";
}

FileResult ExportFile(const QString& file, ExportFormat format) {
    BrickTable table;
    const StageReadResult read = Read(file, table);
    if (!Succeeded(read))
        return CannotRead(file, read);
    FileResult result;
    QJsonArray bricks;
    const QByteArray name = CsvField(Shown(file));
    for (int k = 0; k < SlotCount; ++k) {
        const Brick& b = table[static_cast<std::size_t>(k)];
        if (b.Hardness == 0)
            continue;
        // Slot 480 lies outside the grid: it has no column and row.
        const bool inGrid = IsGridSlot(k);
        if (format == ExportFormat::Csv) {
            const QByteArray column = inGrid ? QByteArray::number(ColumnOf(k)) : QByteArray();
            const QByteArray row = inGrid ? QByteArray::number(RowOf(k)) : QByteArray();
            result.out += name + ',' + QByteArray::number(k) + ',' + column + ',' + row + ',' +
                          QByteArray::number(b.Hardness) + ',' + ColorName(b.Color).toLatin1() +
                          ',' + QByteArray::number(b.X) + ',' + QByteArray::number(b.Y) + ',' +
                          QByteArray::number(b.Width) + ',' + QByteArray::number(b.Height) + '\n';
            continue;
        }
        bricks.append(
            QJsonObject{{QStringLiteral("slot"), k},
                        {QStringLiteral("column"), inGrid ? QJsonValue(ColumnOf(k)) : QJsonValue()},
                        {QStringLiteral("row"), inGrid ? QJsonValue(RowOf(k)) : QJsonValue()},
                        {QStringLiteral("hardness"), b.Hardness},
                        {QStringLiteral("color"), ColorName(b.Color)},
                        {QStringLiteral("x"), b.X},
                        {QStringLiteral("y"), b.Y},
                        {QStringLiteral("width"), b.Width},
                        {QStringLiteral("height"), b.Height}});
    }
    if (format == ExportFormat::Json)
        result.out = JsonLine({{QStringLiteral("file"), file}, {QStringLiteral("bricks"), bricks}});
    return result;
}

FileResult RenderFile(const QString& file, const QString& output, const RenderOptions& options,
                      int scale) {
    BrickTable table;
    const StageReadResult read = Read(file, table);
    if (!Succeeded(read))
        return CannotRead(file, read);
    FileResult result;
    QImage image = RenderStage(table, options);
    if (scale > 1)
        image = image.scaled(image.width() * scale, image.height() * scale, Qt::IgnoreAspectRatio,
                             Qt::FastTransformation);
    QSaveFile png(output);
    const bool written = png.open(QIODevice::WriteOnly) && image.save(&png, "PNG");
    if (!written || !png.commit()) {
        // Without commit() the temporary file goes away with png.
        const QString reason = png.error() != QFileDevice::NoError
                                   ? png.errorString()
                                   : QStringLiteral("the PNG could not be encoded");
        result.status = Failed;
        result.err = Error("cannot write " + Shown(output) + ": " + reason.toUtf8());
    }
    return result;
}

QString PngName(const QString& file) {
    QString name = QFileInfo(file).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name + QStringLiteral(".png");
}

} // namespace dovrane::stage
