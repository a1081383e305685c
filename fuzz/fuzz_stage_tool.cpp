// Fuzz harness for dovrane-stage's check and format. Each input is checked
// in memory and, as a file, by the commands the program runs; then format
// runs on the file. Traps unless: check reports the table a plain read
// stores, with diagnostics in file order at real places and a verdict that
// is lossy exactly when one is an error; the text and JSON output say the
// same (a file that is not a stage first of all) and give the status that
// goes with them; format refuses exactly the inputs that are empty, lossy
// or not a stage and leaves them as they were, and otherwise writes the
// writer's text of the table; the unified diff of the input against that
// text, applied to the input, gives that text; and a check of that text
// finds nothing about reading, the same bricks to warn about as before and
// reads clean. Files go to a folder under /dev/shm (or the temporary
// folder) that is removed at exit.

#include "Commands.h"
#include "StageDiagnosis.h"
#include "StageFile.h"
#include "UnifiedDiff.h"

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
#include <cstdio>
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
    const bool notAStage = expected.Verdict().kind == ReadVerdict::Kind::NotAStage;
    const FileResult text = CheckFile(path, false);
    Check(text.status == (expected.diagnostics.empty() && !notAStage ? Ok : Found) &&
          text.err.isEmpty());
    QList<QByteArray> lines = text.out.split('\n');
    Check(lines.takeLast().isEmpty() || text.out.isEmpty());
    if (notAStage)
        Check(!lines.isEmpty() &&
              lines.takeFirst().startsWith(QFile::encodeName(path) + ": error: not a stage"));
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
    Check(o.contains(QStringLiteral("error")) == notAStage);
    const QJsonArray diagnostics = o.value(QStringLiteral("diagnostics")).toArray();
    Check(diagnostics.size() == static_cast<qsizetype>(expected.diagnostics.size()));
    for (qsizetype i = 0; i < diagnostics.size(); ++i)
        Check(diagnostics[i].toObject().value(QStringLiteral("message")).toString().toStdString() ==
              expected.diagnostics[static_cast<std::size_t>(i)].message);

    // With --fail-on error, warnings alone pass.
    const bool anyError =
        notAStage ||
        std::any_of(expected.diagnostics.begin(), expected.diagnostics.end(),
                    [](const Diagnostic& d) { return d.severity == Diagnostic::Severity::Error; });
    Check(CheckFile(path, false, FailOn::Error).status == (anyError ? Found : Ok));
}

// The lines of a text, each with its '\n' if it has one.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, stop - at));
        at = stop;
    }
    return lines;
}

// Applies a unified diff to the text as patch does, trapping on a hunk
// that does not fit it.
std::string Apply(const std::string& text, const QByteArray& diff) {
    const std::vector<std::string> original = TextLines(text);
    QList<QByteArray> lines = diff.split('\n');
    Check(lines.takeLast().isEmpty());
    Check(lines.size() >= 3 && lines[0].startsWith("--- ") && lines[1].startsWith("+++ "));
    std::string out;
    std::size_t next = 0; // the first line of the original not yet copied
    for (qsizetype i = 2; i < lines.size();) {
        unsigned long from = 0, count = 0, to = 0, toCount = 0;
        Check(std::sscanf(lines[i].constData(), "@@ -%lu,%lu +%lu,%lu @@", &from, &count, &to,
                          &toCount) == 4);
        const std::size_t start = count == 0 ? from : from - 1;
        Check(start >= next && start <= original.size());
        for (; next < start; ++next)
            out += original[next];
        for (++i; i < lines.size() && !lines[i].startsWith("@@"); ++i) {
            const QByteArray& line = lines[i];
            Check(!line.isEmpty());
            const bool noNewline = i + 1 < lines.size() && lines[i + 1].startsWith('\\');
            const std::string body = line.mid(1).toStdString() + (noNewline ? "" : "\n");
            if (line[0] == '\\')
                continue;
            if (line[0] == '+') {
                out += body;
                continue;
            }
            Check((line[0] == ' ' || line[0] == '-') && next < original.size() &&
                  original[next] == body);
            if (line[0] == ' ')
                out += body;
            ++next;
        }
    }
    for (; next < original.size(); ++next)
        out += original[next];
    return out;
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
    const QByteArray diff = UnifiedDiff("stage.DAT", input, formatted);
    Check(diff.isEmpty() == (input == formatted));
    if (!diff.isEmpty())
        Check(Apply(input, diff) == formatted);

    const bool refused = before.empty || before.Verdict().kind != ReadVerdict::Kind::Clean;
    const bool inForm = input == formatted;
    FormatOptions listOnly;
    listOnly.check = true;
    const FileResult listed = FormatFile(path, listOnly);
    Check(listed.status == (refused ? Failed : inForm ? Ok : Found));
    Check(Contents(path).toStdString() == input);

    const FileResult format = FormatFile(path);
    if (refused) {
        Check(!inForm && format.status == Failed && format.err.contains(": error: "));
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
