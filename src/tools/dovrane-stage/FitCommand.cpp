/*
 * Fits a player to recorded games, reads player files, and writes the recordings that simulate
 * hands over. FitRecordings expands folders into their .play files and parses each file. It
 * collects one set of observations per good recording, fits a player, prints a summary of each
 * parameter, and passes the player file to WriteOutput. A bad file is reported and skipped, so the
 * fit goes on with the rest. RecordingWriter gives each stage and player a callback; all its
 * callbacks share one mutex-guarded State holding the first write failure, which Failure reads
 * afterwards.
 */
#include "FitCommand.h"

#include "Fit.h"
#include "PlayerFile.h"
#include "Recording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <mutex>

namespace dovrane::stage {

namespace {

void Print(FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

// Infinity prints as "unlimited"; other values get three significant digits, so 0.12345 gives
// "0.123" and 1234.5 gives "1.23e+03".
QByteArray Number(double v) {
    if (std::isinf(v))
        return "unlimited";
    return QByteArray::number(v, 'g', 3);
}

// The recording files the inputs name.
QStringList Expand(const QStringList& inputs) {
    // Inputs keep their order. A path that is not a directory passes through unchecked, so a
    // missing file shows up later as a read error.
    QStringList files;
    for (const QString& input : inputs)
        files += QFileInfo(input).isDir() ? RecordingFilesIn(input) : QStringList{input};
    return files;
}

} // namespace

QStringList RecordingFilesIn(const QString& folder) {
    QDir dir(folder);
    QStringList files;
    // Sorting by name keeps run order for RecordingWriter's names, since their run numbers are
    // zero-padded to four digits.
    for (const QString& name : dir.entryList({QStringLiteral("*.play")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

int FitRecordings(const QStringList& inputs, const FitRequest& request, FILE* out, FILE* err) {
    // Becomes Failed as soon as any recording is refused; the remaining files are still read.
    int status = Ok;
    std::vector<PlayObservations> games;
    const QStringList files = Expand(inputs);
    for (const QString& file : files) {
        QFile f(file);
        QByteArray bytes;
        // One byte more than a recording can be tells one too large.
        if (!f.open(QIODevice::ReadOnly) ||
            (bytes = f.read(static_cast<qint64>(MaxRecordingBytes) + 1)).isNull()) {
            // Both an open failure and a read failure are reported through the file's errorString.
            Print(err, Shown(file) + ": error: cannot be read: " + f.errorString().toUtf8() + '\n');
            status = Failed;
            continue;
        }
        Recording recording;
        if (const std::optional<RecordingError> e = ParseRecording(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                recording)) {
            Print(err, QByteArray::fromStdString(RecordingMessage(Shown(file).toStdString(), *e)) +
                           '\n');
            status = Failed;
            continue;
        }
        games.push_back(Observe(recording));
    }
    // The hint about folders is added only when no file was found at all, for example when every
    // input was an empty folder.
    if (games.empty()) {
        Print(err, "dovrane-stage fit: error: no recording to fit to" +
                       QByteArray(files.isEmpty() ? " (no .play file in the folders given)" : "") +
                       "; nothing written\n");
        return Failed;
    }
    FitOptions options;
    options.resamples = request.resamples;
    options.seed = request.seed;
    const PlayerFit fit = FitPlayer(games, options);

    // A given name wins. Without one, output to the standard stream is named "fitted"; otherwise
    // the name comes from the output path.
    const QString name = request.name.isEmpty()
                             ? (request.output == StandardStream ? QStringLiteral("fitted")
                                                                 : PlayerNameFrom(request.output))
                             : request.name;
    // For example, 3 games and 12.34 minutes give "fitted to 3 games, 12.3 minutes of play".
    QByteArray text = "fitted to " + QByteArray::number(fit.games) +
                      (fit.games == 1 ? " game, " : " games, ") +
                      QByteArray::number(fit.minutes, 'f', 1) + " minutes of play\n";
    for (const FittedParameter& p : fit.parameters) {
        // The field name is padded to 22 columns so that the values line up.
        QByteArray line = "  " + QByteArray::fromStdString(p.field).leftJustified(22) + ' ';
        if (p.enough)
            line +=
                Number(p.value) + " (90% interval " + Number(p.low) + " to " + Number(p.high) + ")";
        else
            line += Number(p.value) + ": too few " + QByteArray::fromStdString(p.eventsName) +
                    " (" + QByteArray::number(p.events) + " of the " +
                    QByteArray::number(p.needed) + " needed); the casual player's value is kept";
        text += line + '\n';
    }
    const FileResult written =
        WriteOutput(RenderTarget{request.output, request.overwrite}, PlayerFileJson(fit, name),
                    QByteArray(PlayerFileStart), "a player");
    // When the player file goes to the standard output, the summary goes to err so that the output
    // holds only the file.
    Print(request.output == StandardStream ? err : out, text);
    Print(out, written.out);
    Print(err, written.err);
    // The higher code wins, so a refused recording still fails the run even if the write
    // succeeded.
    return std::max(status, written.status);
}

std::optional<PlayerRecord> ReadPlayer(const QString& file, QByteArray& message) {
    QFile f(file);
    QByteArray bytes;
    if (!f.open(QIODevice::ReadOnly) || (bytes = f.read(MaxPlayerFileBytes + 1)).isNull()) {
        message = Shown(file) + ": error: cannot be read: " + f.errorString().toUtf8() + '\n';
        return std::nullopt;
    }
    QString why;
    std::optional<PlayerRecord> player = ReadPlayerFile(bytes, &why);
    // The message is set only on refusal; the caller reads it when nothing is returned.
    if (!player)
        message = Shown(file) + ": error: " + why.toUtf8() + '\n';
    return player;
}

// Shared through a shared_ptr by the writer and every callback from For, so the state stays alive
// as long as any of them does.
struct RecordingWriter::State {
    std::mutex mutex;
    QByteArray failure;
};

RecordingWriter::RecordingWriter(QString folder)
    : folder_(std::move(folder)), state_(std::make_shared<State>()) {}

RecordingWriter::~RecordingWriter() = default;

std::function<void(int, std::string)> RecordingWriter::For(const QString& stageFile,
                                                           const std::string& player) {
    // For example, folder "out", stage "levels/a.DAT" and player "casual" give "out/a-casual-";
    // completeBaseName drops only the last suffix.
    const QString stem = QDir(folder_).filePath((stageFile == StandardStream
                                                     ? QStringLiteral("stdin")
                                                     : QFileInfo(stageFile).completeBaseName()) +
                                                u'-' + QString::fromStdString(player) + u'-');
    // The mutex lets several runs call this at once.
    return [stem, state = state_](int index, std::string recording) {
        // Run index 0 gives "0001", so the first file is "out/a-casual-0001.play"; numbers above
        // 9999 are not cut short.
        const QString name =
            stem + QString::number(index + 1).rightJustified(4, u'0') + QStringLiteral(".play");
        // QSaveFile replaces the target only on commit, so a failed write leaves no partial
        // recording under the name.
        QSaveFile file(name);
        if (file.open(QIODevice::WriteOnly) &&
            file.write(recording.data(), static_cast<qint64>(recording.size())) ==
                static_cast<qint64>(recording.size()) &&
            file.commit())
            return;
        // Only the first failure is kept; later ones are dropped.
        const std::lock_guard lock(state->mutex);
        if (state->failure.isEmpty())
            state->failure = Shown(name) + ": error: the recording cannot be written: " +
                             file.errorString().toUtf8() + '\n';
    };
}

QByteArray RecordingWriter::Failure() const {
    // Taken under the lock because callbacks may still be writing.
    const std::lock_guard lock(state_->mutex);
    return state_->failure;
}

} // namespace dovrane::stage
