// Fuzz harness for dovrane-stage's check and format. Each input is checked
// in memory and, as a file, by the commands the program runs; then format
// runs on the file. Traps unless: check reports the table a plain read
// stores, with diagnostics in file order at real places and a verdict that
// is lossy exactly when one is an error; the text and JSON output say the
// same and give the status that goes with them; format refuses exactly the
// inputs whose reading drops text and leaves them as they were, and
// otherwise writes the writer's text of the table; and a check of that text
// finds nothing about reading, the same bricks to warn about as before and
// reads clean. Files go to a folder under /dev/shm (or the temporary
// folder) that is removed at exit.

#include "Commands.h"
#include "StageDiagnosis.h"
#include "StageFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace dovrane;
using namespace dovrane::stage;

namespace {

void Check(bool ok) {
    if (!ok)
        __builtin_trap();
}

StageCheck CheckText(const std::string& text) {
    std::istringstream in(text);
    return CheckStage(*in.rdbuf());
}

// A design warning without its place, which formatting moves (and with
// it the order of warnings that shared one place).
using Warning = std::tuple<int, int, std::vector<int>, std::string>;

std::vector<Warning> DesignWarnings(const StageCheck& check) {
    std::vector<Warning> warnings;
    for (const Diagnostic& d : check.diagnostics)
        if (d.kind == Diagnostic::Kind::Design)
            warnings.emplace_back(d.slot, d.field, d.others, d.message);
    std::sort(warnings.begin(), warnings.end());
    return warnings;
}

void CheckDiagnostics(const StageCheck& check) {
    StagePosition last{1, 1};
    for (const Diagnostic& d : check.diagnostics) {
        Check(d.at.line >= 1 && d.at.column >= 1 && !d.message.empty());
        Check(d.at.line > last.line || (d.at.line == last.line && d.at.column >= last.column));
        Check(d.slot >= -1 && d.slot < SlotCount && d.field >= -1 && d.field < FieldsPerRecord);
        Check(d.kind == Diagnostic::Kind::Reading || d.severity == Diagnostic::Severity::Warning);
        Check(!d.dropsText || d.severity == Diagnostic::Severity::Error);
        for (const char c : d.message)
            Check(c >= 0x20 && c < 0x7F); // one line of plain text
        last = d.at;
    }
    // Lossy exactly when there is an error, at or before the first one.
    const auto error =
        std::find_if(check.diagnostics.begin(), check.diagnostics.end(),
                     [](const Diagnostic& d) { return d.severity == Diagnostic::Severity::Error; });
    const ReadVerdict verdict = check.Verdict();
    if (verdict.kind == ReadVerdict::Kind::NotAStage)
        Check(!check.empty && verdict.firstLine == 0);
    else if (error == check.diagnostics.end())
        Check(verdict == ReadVerdict{});
    else
        Check(verdict.kind == ReadVerdict::Kind::Lossy && verdict.firstLine >= 1 &&
              verdict.firstLine <= error->at.line);
}

QByteArray Contents(const QString& path) {
    QFile f(path);
    Check(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QString Folder() {
    static QTemporaryDir* dir = [] {
        const QString shm = QStringLiteral("/dev/shm");
        const QString base =
            QDir(shm).exists() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
        auto* d = new QTemporaryDir(base + QStringLiteral("/dovrane-fuzz-tool-XXXXXX"));
        Check(d->isValid());
        std::atexit([] { QDir(Folder()).removeRecursively(); });
        return d;
    }();
    return dir->path();
}

// The check command on the file: its text and JSON output agree with the
// diagnostics found in memory.
void CheckCommand(const QString& path, const StageCheck& expected) {
    const FileResult text = CheckFile(path, false);
    Check(text.status == (expected.diagnostics.empty() ? Ok : Found) && text.err.isEmpty());
    QList<QByteArray> lines = text.out.split('\n');
    Check(lines.takeLast().isEmpty() || text.out.isEmpty());
    Check(lines.size() == static_cast<qsizetype>(expected.diagnostics.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Diagnostic& d = expected.diagnostics[static_cast<std::size_t>(i)];
        const QByteArray head = QFile::encodeName(path) + ':' +
                                QByteArray::number(static_cast<qulonglong>(d.at.line)) + ':' +
                                QByteArray::number(static_cast<qulonglong>(d.at.column)) + ": " +
                                SeverityName(d.severity) + ": ";
        Check(lines[i] == head + QByteArray::fromStdString(d.message));
    }

    const FileResult json = CheckFile(path, true);
    Check(json.status == text.status && json.out.endsWith('\n') && json.out.count('\n') == 1);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json.out, &error).object();
    Check(error.error == QJsonParseError::NoError);
    Check(o.value(QStringLiteral("file")).toString() == path);
    const QJsonArray diagnostics = o.value(QStringLiteral("diagnostics")).toArray();
    Check(diagnostics.size() == static_cast<qsizetype>(expected.diagnostics.size()));
    for (qsizetype i = 0; i < diagnostics.size(); ++i)
        Check(diagnostics[i].toObject().value(QStringLiteral("message")).toString().toStdString() ==
              expected.diagnostics[static_cast<std::size_t>(i)].message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // check in memory: the table is what the plain reader stores.
    const StageCheck before = CheckText(input);
    {
        std::istringstream in(input);
        BrickTable plain{};
        ReadStage(in, plain);
        Check(before.table == plain);
    }
    CheckDiagnostics(before);

    // check and format as the program runs them, on a file.
    const QString path = Folder() + QStringLiteral("/stage.DAT");
    {
        QFile f(path);
        Check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(f.write(input.data(), static_cast<qint64>(size)) == static_cast<qint64>(size));
    }
    CheckCommand(path, before);

    const std::string formatted = FormatStage(before.table);
    const FileResult listed = FormatFile(path, true);
    const bool inForm = input == formatted;
    Check(listed.status == (inForm ? Ok : Found));
    Check(Contents(path).toStdString() == input);

    const FileResult format = FormatFile(path, false);
    if (before.DroppedText() != nullptr) {
        Check(!inForm && format.status == Failed && !format.err.isEmpty());
        Check(Contents(path).toStdString() == input);
        return 0;
    }
    Check(format.status == Ok && format.err.isEmpty());
    Check(Contents(path).toStdString() == formatted);
    Check(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) ==
          QStringList{QStringLiteral("stage.DAT")});

    // The formatted text: nothing about reading, the same bricks, and
    // formatting it again changes nothing.
    const StageCheck after = CheckText(formatted);
    for (const Diagnostic& d : after.diagnostics)
        Check(d.kind == Diagnostic::Kind::Design);
    Check(after.Verdict() == ReadVerdict{});
    Check(DesignWarnings(after) == DesignWarnings(before));
    Check(FormatStage(after.table) == formatted);
    return 0;
}
