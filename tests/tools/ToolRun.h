// Runs the built dovrane-stage as a user would, without a display, and
// builds small stage files for it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QStringList>

#include <functional>

namespace dovrane::test {

struct ToolRun {
    int status = -1; // the exit status; -1 if it crashed or did not finish
    QByteArray out;
    QByteArray err;
};

// Runs dovrane-stage with args in folder. DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM are taken out of its environment: it must not need them.
// childSetup runs in the child before the program starts; with outputFile
// its standard output goes there. Its standard input holds input, then
// ends.
inline ToolRun RunTool(const QStringList& args, const QString& folder = {},
                       const std::function<void()>& childSetup = {}, const QString& outputFile = {},
                       const QByteArray& input = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    process.setProcessEnvironment(env);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(QStringLiteral(DOVRANE_STAGE_PROGRAM), args);
    process.write(input);
    process.closeWriteChannel();
    ToolRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    return run;
}

// One record as the writer writes it, without its line end.
inline QByteArray Record(int hardness, int color, int height, int width, int x, int y) {
    return QByteArray::number(hardness) + ',' + QByteArray::number(color) + ',' +
           QByteArray::number(height) + ',' + QByteArray::number(width) + ',' +
           QByteArray::number(x) + ',' + QByteArray::number(y);
}

// The record of a brick the editor places in slot k.
inline QByteArray Placed(int k, int hardness = 2, int color = 0x00FFFFFF) {
    return Record(hardness, color, 10, 30, k % 12 * 30, k / 12 * 10);
}

// 480 records of empty slots, with the given lines (0-based) replaced,
// each followed by CR LF.
inline QByteArray StageText(const QList<QPair<int, QByteArray>>& lines = {}) {
    QList<QByteArray> records(480, QByteArray("0,0,0,0,0,0"));
    for (const auto& [index, text] : lines)
        records[index] = text;
    return records.join("\r\n") + "\r\n";
}

} // namespace dovrane::test
