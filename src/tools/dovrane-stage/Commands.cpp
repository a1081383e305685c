/*
 * Carries out the tool's per-file work: checking, formatting, exporting, rendering and simulating
 * stage files. Each entry point turns one file name, or "-" for the standard streams, into a
 * FileResult of output bytes, error bytes and a status. Input goes through CheckInput or
 * CheckStageFile into a StageCheck. Commands that take only clean stages go through ReadStrictly,
 * which refuses a lossy file or, with force, turns its problems into warnings. Every message gets
 * one compiler-like shape through Message and Shown. Files are written through WriteStageFile,
 * ReplaceFile or WriteInto, and simulation goes through PlayTable with an optional FigureCache and
 * a terminal progress line.
 */
#include "Commands.h"

#include "Clock.h"
#include "Colors.h"
#include "Game.h"
#include "NativeName.h"
#include "StageDiagnosis.h"
#include "StageFile.h"
#include "UnifiedDiff.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dovrane::stage {

namespace {

bool IsStandardStream(const QString& file) {
    // The marker name means the standard input when reading and the output bytes when writing a
    // PNG, in place of a file.
    return file == StandardStream;
}

// Every message about a file has one shape, "FILE: severity: message" or
// "FILE:LINE:COLUMN: severity: message", severity error, warning or note.
QByteArray Message(const QString& file, const char* severity, const QByteArray& text) {
    // The name goes through Shown so that a control byte in it is escaped instead of breaking the
    // one-line shape: file "a.DAT", "error" and "bad" give "a.DAT: error: bad\n".
    return Shown(file) + ": " + severity + ": " + text + '\n';
}

QByteArray Message(const QString& file, const StagePosition& at, const char* severity,
                   const QByteArray& text) {
    // Line and column are printed as unsigned numbers: 3 and 7 give "a.DAT:3:7: warning: ...".
    return Shown(file) + ':' + QByteArray::number(static_cast<qulonglong>(at.line)) + ':' +
           QByteArray::number(static_cast<qulonglong>(at.column)) + ": " + severity + ": " + text +
           '\n';
}

// Sets Failed and puts the message on the error bytes, leaving the output empty; callers that add
// a note append it to err.
FileResult Failure(const QString& file, const QByteArray& text) {
    FileResult result;
    result.status = Failed;
    result.err = Message(file, "error", text);
    return result;
}

QString Reason(const StageReadResult& read) {
    // A missing file gets this fixed text; any other failure uses the reader's own reason, decoded
    // from the local 8-bit encoding so it can be sent on as UTF-8.
    return read.status == StageReadResult::Status::Missing
               ? QStringLiteral("No such file or directory")
               : QString::fromLocal8Bit(read.reason);
}

FileResult CannotRead(const QString& file, const StageReadResult& read) {
    return Failure(file, Reason(read).toUtf8());
}

QByteArray SystemReason(int error) {
    // The strerror text is converted from the local encoding to UTF-8 to match every other
    // message.
    return QString::fromLocal8Bit(std::strerror(error)).toUtf8();
}

bool Succeeded(const StageReadResult& read) {
    return read.status == StageReadResult::Status::Read;
}

// Reads and checks the file, or the standard input for "-", onto a table
// of zeros as the editor's Open does.
StageReadResult CheckInput(const QString& file, StageCheck& check) {
    if (IsStandardStream(file))
        return CheckStageDescriptor(STDIN_FILENO, check);
    return CheckStageFile(NativeName(file), check);
}

// Shared by Problems, the text of CheckFile and its JSON "error" key, so the wording is the same
// everywhere.
const QByteArray NotAStage = "not a stage: no line holds six decimal integers in a row";

// What makes a file lossy or not a stage, in the given severity: only the
// first problem, or all of them.
QByteArray Problems(const QString& file, const StageCheck& check, const char* severity,
                    bool firstOnly) {
    QByteArray text;
    // A file that is not a stage gets this message ahead of any diagnostic; with firstOnly it is
    // the only message.
    if (check.Verdict().kind == ReadVerdict::Kind::NotAStage) {
        text += Message(file, severity, NotAStage);
        if (firstOnly)
            return text;
    }
    for (const Diagnostic& d : check.diagnostics) {
        // Only error diagnostics count as problems here, so warnings of the check appear in
        // neither a refusal nor the --force warnings.
        if (d.severity != Diagnostic::Severity::Error)
            continue;
        text += Message(file, d.at, severity, QByteArray::fromStdString(d.message));
        if (firstOnly)
            break;
    }
    return text;
}

// The first problem of a file that is refused, and what became of it.
FileResult Refused(const QString& file, const StageCheck& check, const QByteArray& note) {
    FileResult result;
    result.status = Failed;
    // The first problem comes first, then the note: "x.DAT:4:1: error: ...\nx.DAT: note: not
    // exported; ...".
    result.err = Problems(file, check, "error", true) + Message(file, "note", note);
    return result;
}

// Reads the file for a command that takes only stages that read clean. A
// lossy file or one that is not a stage is refused, unless force is set:
// then the problems become warnings and the command goes on with what
// reading stores. Returns false, with result filled, when the command must
// stop; refusal says what it does not do and how --force would do it.
bool ReadStrictly(const QString& file, bool force, const QByteArray& refusal, StageCheck& check,
                  FileResult& result) {
    const StageReadResult read = CheckInput(file, check);
    // The whole result is replaced, so the command stops with only the reason the file could not
    // be read.
    if (!Succeeded(read)) {
        result = CannotRead(file, read);
        return false;
    }
    // A clean file leaves result untouched, with err still empty.
    if (check.Verdict().kind == ReadVerdict::Kind::Clean)
        return true;
    if (force) {
        // With force every error is listed as a warning, not just the first, and the caller goes
        // on with the table the check stored.
        result.err = Problems(file, check, "warning", false);
        return true;
    }
    result = Refused(file, check, refusal);
    return false;
}

// Reads from the descriptor until its end or until more than `limit` bytes
// are held; returns 0 or the error.
int ReadBytes(int fd, std::size_t limit, std::string& bytes) {
    bytes.clear();
    char chunk[65536];
    // Reading stops once more than limit bytes are held. A single read can add up to a whole
    // chunk, so the bytes may run past limit; the callers here only compare what is held.
    while (bytes.size() <= limit) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // An interrupted read is retried. Any other error is returned, and the bytes read until
        // then stay in `bytes`.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return 0;
}

// The bytes of a regular file, as far as `limit` (and one byte more when it
// holds more); 0 or the error. Opening never blocks.
int ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes) {
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer. O_NOCTTY keeps a terminal
    // from becoming the controlling one. O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    struct stat info {};
    // fstat is called on the descriptor, so the check is made on the very file that was opened.
    // Anything that is not a regular file gives EINVAL before any byte is read, so a device or
    // FIFO is never read.
    int error = ::fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
    if (error == 0)
        error = ReadBytes(fd, limit, bytes);
    ::close(fd);
    return error;
}

QJsonObject ToJson(const Diagnostic& d) {
    // Always has these five keys. "slot", "field" and "overlaps" are added only when the
    // diagnostic carries them; slot and field are negative when absent.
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

} // namespace

QByteArray JsonLine(const QJsonObject& o) {
    // Compact JSON ends in one newline, so each file gives exactly one line and several files give
    // one JSON value per line.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

namespace {

// A CSV field: quoted, with quotes doubled, when it holds a comma, a quote or
// a line end.
QByteArray CsvField(const QByteArray& text) {
    // A field without these characters passes bare; a,"b becomes "a,""b".
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    QByteArray quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

// "N things", or "1 thing".
QByteArray Count(qint64 n, const char* one, const char* many) {
    // Count(1, "run", "runs") gives "1 run", and Count(0, ...) gives "0 runs".
    return QByteArray::number(n) + ' ' + (n == 1 ? one : many);
}

// A time limit as the game's clock shows times, with as many decimals as it
// has, to the millisecond: at least one below an hour, none from one hour on
// when it is whole. 600 gives "10:00.0", 0.25 "0:00.25", 7200 "2:00:00",
// 3600.5 "1:00:00.5".
QByteArray LimitClock(double seconds) {
    // The value is rounded to whole milliseconds first, so 0.2499996 gives 250 ms and not 249.
    const auto ms = static_cast<long long>(std::llround(seconds * 1000));
    const long long totalSeconds = ms / 1000;
    // Adding 1000 and dropping the first digit pads the milliseconds to three digits: 25 ms gives
    // "1025", which becomes "025". Trailing zeros are stripped next, so 250 becomes "25" and 0
    // becomes "".
    QByteArray decimals = QByteArray::number(ms % 1000 + 1000).mid(1);
    while (!decimals.isEmpty() && decimals.endsWith('0'))
        decimals.chop(1);
    // Below an hour, empty decimals become "0" (600 gives "10:00.0"); from an hour on they stay
    // empty (7200 gives "2:00:00").
    if (decimals.isEmpty() && totalSeconds < 3600)
        decimals = "0";
    return QByteArray::fromStdString(ClockText(totalSeconds, decimals.toStdString()));
}

QByteArray Clock(double seconds) {
    return QByteArray::fromStdString(GameClock(seconds));
}

QJsonValue Seconds(const std::optional<double>& s) {
    // A time that is absent becomes JSON null.
    return s ? QJsonValue(*s) : QJsonValue();
}

// Whether the regular file at path starts with the given bytes; the error
// when it cannot be read.
int StartsWith(const std::string& path, const QByteArray& prefix, bool& starts) {
    std::string head;
    // Reads only about as far as the prefix's length. A file that is not regular gives EINVAL, and
    // a shorter file leaves head shorter than the prefix, so the comparison is false.
    const int error = ReadRegularFile(path, static_cast<std::size_t>(prefix.size()), head);
    // starts is set even when reading failed, from whatever was read; WriteOutput checks the error
    // first.
    starts = std::string_view(head).substr(0, static_cast<std::size_t>(prefix.size())) ==
             std::string_view(prefix.constData(), static_cast<std::size_t>(prefix.size()));
    return error;
}

} // namespace

int WriteAllTo(int fd, const QByteArray& bytes, WriteCall write) {
    // Handles partial writes: each call writes from `at` to the end, and `at` moves on by what was
    // written. The write function is a parameter, so something other than ::write can be passed
    // in.
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t n =
            write(fd, bytes.constData() + at, static_cast<std::size_t>(bytes.size() - at));
        // An interrupted write is retried from the same place.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO; // nothing written and no reason given: trying again would loop for ever
        at += n;
    }
    return 0;
}

QByteArray WriteInto(const std::string& path, const QByteArray& bytes, const struct stat& seen) {
    // Opened without O_CREAT or O_TRUNC, so it only writes into something that already exists;
    // WriteOutput uses it for paths that are neither regular files nor folders.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return SystemReason(errno);
    // What was opened must be what stat() saw: a regular file put in its
    // place meanwhile would be written over without being truncated.
    struct stat opened {};
    int error = ::fstat(fd, &opened) != 0 ? errno : 0;
    // The device and inode must match what stat saw, and the opened thing must be neither a
    // regular file nor a folder; otherwise it is closed with nothing written.
    if (error == 0 && (opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino ||
                       S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode))) {
        ::close(fd);
        return "it was replaced while it was being opened; nothing was written";
    }
    if (error == 0)
        error = WriteAllTo(fd, bytes);
    // A close error is reported only if writing succeeded, so the first error found is the one
    // returned.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // An empty result means success, and any text is the reason for failure.
    return error == 0 ? QByteArray() : SystemReason(error);
}

FileResult WriteOutput(const RenderTarget& target, const QByteArray& png, const QByteArray& ours,
                       const char* what) {
    FileResult result;
    // For the standard stream the PNG goes into the output bytes for the caller to write, and no
    // file is checked.
    if (IsStandardStream(target.output)) {
        result.out = png;
        return result;
    }
    const std::string path = NativeName(target.output);
    struct stat info {};
    // When stat fails, for example because there is no file yet, the code goes straight to
    // ReplaceFile.
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return Failure(target.output, "cannot write: " + SystemReason(EISDIR));
        // A device or FIFO is written into in place through WriteInto rather than replaced.
        if (!S_ISREG(info.st_mode)) {
            if (const QByteArray why = WriteInto(path, png, info); !why.isEmpty())
                return Failure(target.output, "cannot write: " + why);
            return result;
        }
        bool isOurs = false;
        // Unless overwrite is set, an existing regular file is replaced only when it begins with
        // `ours`, such as the PNG signature in RenderFile; a text file at that path is refused and
        // kept.
        if (!target.overwrite) {
            if (const int error = StartsWith(path, ours, isOurs))
                return Failure(target.output, QByteArray("cannot read it to see that it is ") +
                                                  what + ": " + SystemReason(error) +
                                                  "; use --overwrite to replace it");
            if (!isOurs)
                return Failure(target.output,
                               QByteArray("not ") + what + " file; use --overwrite to replace it");
        }
    }
    std::string reason;
    // ReplaceFile gets the bytes as a view, and its reason is decoded from the local encoding to
    // UTF-8.
    if (!ReplaceFile(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())),
                     &reason))
        return Failure(target.output, "cannot write: " + QString::fromLocal8Bit(reason).toUtf8());
    return result;
}

QByteArray Shown(const QString& file) {
    // encodeName gives the bytes as the file system holds them. Each byte below 0x20, and 0x7F,
    // becomes \xHH (a tab gives "\x09"). Bytes from 0x80 up are kept, so UTF-8 names show as they
    // are.
    const QByteArray name = QFile::encodeName(file);
    QByteArray shown;
    shown.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        char hex[8];
        // "\x", two hex digits and the terminating NUL need 5 of the 8 bytes.
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        shown += hex;
    }
    return shown;
}

namespace {} // namespace

QByteArray ClockOrBeyond(const std::optional<double>& seconds, double limit) {
    // A time that is not known, because runs went past the limit, shows as "> " and the limit: no
    // time with a limit of 600 gives "> 10:00.0".
    return seconds ? Clock(*seconds) : "> " + LimitClock(limit);
}

namespace {

QByteArray Figure(double v) {
    // Up to ten significant digits in the shortest form: 100 × 0.05 gives "5", and 400 gives
    // "400".
    return QByteArray::number(v, 'g', 10);
}

QByteArray BallsText(int balls) {
    // The UnlimitedBalls value gets words of its own; any other count gives "3 balls" or "1 ball".
    return balls == UnlimitedBalls ? QByteArray("unlimited balls") : Count(balls, "ball", "balls");
}

} // namespace

QByteArray SettingsText(const GameSettings& s) {
    // Each preset is tried with the given ball count copied in, so settings that equal a preset
    // except for the balls are named after that preset plus their ball count.
    for (const GamePreset p : {GamePreset::Easy, GamePreset::Normal, GamePreset::Hard}) {
        GameSettings preset = PresetSettings(p);
        preset.balls = s.balls;
        if (preset == s)
            return QByteArray(PresetName(p)) + " preset, " + BallsText(s.balls);
    }
    QByteArray text = "ball " + Figure(s.ballSpeed) + " px/s, ";
    // A speed-up is named only when it can act: a positive rate and a cap above 1. A rate of 0.05
    // and a cap of 2 give "+5% per paddle contact up to 2x, "; a cap of 1 gives "no speed-up, ".
    if (s.speedUp > 0 && s.speedCap > 1)
        text += "+" + Figure(100 * s.speedUp) + "% per paddle contact up to " + Figure(s.speedCap) +
                "x, ";
    else
        text += "no speed-up, ";
    return text + "paddle " + Figure(s.paddleWidth) + " px, " + BallsText(s.balls);
}

namespace {

// A share of the runs: "3 of 20 (15.0%)".
QByteArray RunsOf(int count, const SimulationResult& r, double share) {
    // The share is shown as a percentage with one decimal, computed from the share given and not
    // from count / runs.
    return QByteArray::number(count) + " of " + QByteArray::number(r.runs) + " (" +
           QByteArray::number(100 * share, 'f', 1) + "%)";
}

// Shows on a terminal how many games are done, once the stage has taken a
// second; the line is taken away at the end.
class Progress {
  public:
    // start_ is taken at construction, so no line appears for a stage that finishes within its
    // first second.
    explicit Progress(const QString& file)
        : name_(Shown(file)), start_(std::chrono::steady_clock::now()) {}
    ~Progress() {
        // "\r\033[K" goes back to the start of the line and clears it, leaving the terminal line
        // blank for what comes next.
        if (shown_)
            Write("\r\033[K");
    }
    void update(int done, int total) {
        const auto now = std::chrono::steady_clock::now();
        // Nothing is drawn before one second from the start, then at most once every 100 ms. last_
        // starts at the clock's epoch, so the first check after that second passes.
        if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100))
            return;
        last_ = now;
        shown_ = true;
        Write("\r\033[K" + name_ + ": " + QByteArray::number(done) + " of " +
              QByteArray::number(total) + " games");
    }

  private:
    static void Write(const QByteArray& text) {
        // Flushed at once so the line shows even if standard error is buffered.
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
        std::fflush(stderr);
    }
    QByteArray name_;
    std::chrono::steady_clock::time_point start_, last_{};
    bool shown_ = false;
};

} // namespace

namespace {

QByteArray Padded(const QByteArray& text, int width) {
    // At least one space always follows the text, so a text as wide as its column or wider stays
    // apart from the next one: "abc" at width 2 gives "abc ".
    return text + QByteArray(std::max<qsizetype>(1, width - text.size()), ' ');
}

// The columns of a row after the name, each as wide as its heading.
constexpr int ShareWidth = 9, OverWidth = 11, LimitWidth = 12, TimeWidth = 12,
              ClearedTimeWidth = 14, LostWidth = 10;

} // namespace

QByteArray SimulationTableHeading(const SimulationOptions& options, int rowNameWidth,
                                  bool severalPlayers) {
    // Headings are padded to the same widths FiguresRow uses, so each row lines up under them. The
    // name column is rowNameWidth + 1 wide to hold the colon FiguresRow adds.
    return (severalPlayers ? QByteArray("one row per stage and player")
                           : QByteArray::fromStdString(options.player.key) + " player") +
           ", " + SettingsText(options.settings) + ", " + Count(options.runs, "run", "runs") +
           " per stage, seed " + QByteArray::number(static_cast<qulonglong>(options.seed)) +
           ", time limit " + LimitClock(options.timeLimitSeconds) + '\n' +
           Padded(severalPlayers ? "stage player" : "stage", rowNameWidth + 1) +
           Padded("cleared", ShareWidth) + Padded("game over", OverWidth) +
           Padded("time limit", LimitWidth) + Padded("10%", TimeWidth) +
           Padded("median", TimeWidth) + Padded("90%", TimeWidth) +
           Padded("med. cleared", ClearedTimeWidth) + Padded("lost/min", LostWidth) +
           Padded("removed", ShareWidth) + "last tenth\n";
}

bool ReadForSimulate(const QString& file, bool force, BrickTable& table, FileResult& result) {
    // The table is copied out only when reading succeeded and the file was clean or forced.
    StageCheck check;
    if (!ReadStrictly(file, force, "not simulated; --force plays what reading stores", check,
                      result))
        return false;
    table = check.table;
    return true;
}

std::optional<SimulationResult> PlayTable(const QString& file, const BrickTable& table,
                                          const SimulationOptions& given, FigureCache* cache,
                                          FileResult& result, bool* fromCache) {
    // Works on a copy so the progress callback can be set without changing the caller's options.
    SimulationOptions options = given;
    std::optional<Progress> progress;
    // Progress is drawn only when standard error is a terminal, so redirected error output gets no
    // escape codes.
    if (::isatty(STDERR_FILENO)) {
        progress.emplace(file);
        // The lambda holds the optional by reference; the optional outlives SimulateStage, which
        // is the only call that uses the lambda.
        options.progress = [&progress](int done, int total) { progress->update(done, total); };
    }
    // Figures kept from an earlier run of the same games are those games'
    // figures; new ones are kept for the next.
    std::optional<FiguresRequest> request;
    std::optional<PlayerFigures> found;
    if (cache) {
        // The request is built only when there is a cache, from the table and the options. Figures
        // found for it are used in place of simulating.
        request.emplace(table, options);
        found = cache->Find(*request);
    }
    if (fromCache)
        *fromCache = found.has_value();
    SimulationResult r = found ? std::move(found->summary) : SimulateStage(table, options);
    // Erases the progress line before anything else can be printed.
    progress.reset();
    // Only figures newly played to the end are stored; results with nothing to play and stopped
    // results are not kept. A failure to store is only a warning, and the figures are still used.
    if (cache && !found && !r.nothingToPlay && !r.stopped) {
        PlayerFigures figures = FiguresOf(std::move(r));
        std::string reason;
        if (!cache->Store(*request, figures, &reason))
            result.err +=
                Message(file, "warning",
                        "figures not kept in the cache: " + QByteArray::fromStdString(reason));
        // The summary is taken back out of the stored figures, because r was moved into FiguresOf.
        r = std::move(figures.summary);
    }
    // Per-run detail is dropped and its memory released; only the summary is printed or kept.
    r.perRun.clear();
    r.perRun.shrink_to_fit();
    // A stage with nothing to play fails with no figures. The message says whether the cause was
    // bricks out of reach.
    if (r.nothingToPlay) {
        result.status = Failed;
        result.err += Message(file, "error",
                              r.bricksOutOfReach > 0
                                  ? "nothing to play: every brick is out of the ball's reach"
                                  : QByteArray("nothing to play"));
        return std::nullopt;
    }
    // When some bricks are out of reach but others are in play, this is only a warning and the
    // figures are still given.
    if (r.bricksOutOfReach > 0)
        result.err += Message(file, "warning",
                              Count(r.bricksOutOfReach, "brick is", "bricks are") +
                                  " out of the ball's reach, behind the right wall: not played");
    return r;
}

QJsonObject FiguresJson(const QString& file, const SimulationResult& r,
                        const SimulationOptions& options) {
    // The seed is written as a string so that all its digits survive, since a JSON number in Qt is
    // a double. Missing times become null through Seconds.
    return {
        {QStringLiteral("file"), file},
        {QStringLiteral("player"), QString::fromStdString(r.player)},
        {QStringLiteral("ballSpeed"), r.settings.ballSpeed},
        {QStringLiteral("speedUp"), r.settings.speedUp},
        {QStringLiteral("speedCap"), r.settings.speedCap},
        {QStringLiteral("paddleWidth"), r.settings.paddleWidth},
        {QStringLiteral("balls"), r.settings.balls == UnlimitedBalls
                                      ? QJsonValue(QStringLiteral("unlimited"))
                                      : QJsonValue(r.settings.balls)},
        {QStringLiteral("runs"), r.runs},
        {QStringLiteral("seed"), QString::number(options.seed)},
        {QStringLiteral("timeLimitSeconds"), options.timeLimitSeconds},
        {QStringLiteral("clearedRuns"), r.clearedRuns},
        {QStringLiteral("clearedShare"), r.clearedShare},
        {QStringLiteral("gameOverShare"), r.gameOverShare},
        {QStringLiteral("timeLimitShare"), r.timeLimitShare},
        {QStringLiteral("p10ClearSeconds"), Seconds(r.p10ClearSeconds)},
        {QStringLiteral("medianClearSeconds"), Seconds(r.medianClearSeconds)},
        {QStringLiteral("p90ClearSeconds"), Seconds(r.p90ClearSeconds)},
        {QStringLiteral("medianClearSecondsOfCleared"), Seconds(r.medianClearSecondsOfCleared)},
        {QStringLiteral("ballsLostPerMinute"), r.ballsLostPerMinute},
        {QStringLiteral("hardnessRemovedShare"), r.hardnessRemovedShare},
        {QStringLiteral("lastTenthSeconds"), Seconds(r.lastTenthSeconds)},
        {QStringLiteral("medianHits"), r.medianHits},
        {QStringLiteral("bricks"), r.bricksInPlay},
        {QStringLiteral("bricksOutOfReach"), r.bricksOutOfReach},
        {QStringLiteral("totalHardness"), r.totalHardness},
    };
}

QByteArray FiguresRow(const QString& file, const SimulationResult& r,
                      const SimulationOptions& options, int rowNameWidth, const QByteArray& rowName) {
    const double limit = options.timeLimitSeconds;
    auto share = [](double v) { return QByteArray::number(100 * v, 'f', 1) + '%'; };
    // The row starts with rowName when one is given, or else the shown file name, with a colon,
    // padded to rowNameWidth + 1.
    return Padded((rowName.isEmpty() ? Shown(file) : rowName) + ':', rowNameWidth + 1) + Padded(share(r.clearedShare), ShareWidth) +
           Padded(share(r.gameOverShare), OverWidth) + Padded(share(r.timeLimitShare), LimitWidth) +
           Padded(ClockOrBeyond(r.p10ClearSeconds, limit), TimeWidth) +
           Padded(ClockOrBeyond(r.medianClearSeconds, limit), TimeWidth) +
           Padded(ClockOrBeyond(r.p90ClearSeconds, limit), TimeWidth) +
           Padded(r.medianClearSecondsOfCleared ? Clock(*r.medianClearSecondsOfCleared)
                                                : QByteArray("-"),
                  ClearedTimeWidth) +
           Padded(QByteArray::number(r.ballsLostPerMinute, 'f', 2), LostWidth) +
           Padded(share(r.hardnessRemovedShare), ShareWidth) +
           (r.lastTenthSeconds ? Clock(*r.lastTenthSeconds) : QByteArray("-")) + '\n';
}

namespace {

// The figures of one stage in words, over several lines.
QByteArray FiguresReport(const QString& file, const SimulationResult& r,
                         const SimulationOptions& options) {
    const double limit = options.timeLimitSeconds;
    QByteArray out;
    out += Shown(file) + ": " + Count(r.runs, "run", "runs") + ", " +
           QByteArray::fromStdString(r.player) + " player, " + SettingsText(r.settings) +
           ", seed " + QByteArray::number(static_cast<qulonglong>(options.seed)) + ", time limit " +
           LimitClock(limit) + '\n';
    out += "  cleared: " + RunsOf(r.clearedRuns, r, r.clearedShare) + '\n';
    // Time-limit runs are derived as the runs not cleared and not lost: 20 runs with 3 cleared and
    // 5 game overs give 12.
    out += "  not cleared: game over " + RunsOf(r.gameOverRuns, r, r.gameOverShare) +
           ", time limit " + RunsOf(r.runs - r.clearedRuns - r.gameOverRuns, r, r.timeLimitShare) +
           '\n';
    out += "  time to clear: 10% " + ClockOrBeyond(r.p10ClearSeconds, limit) + ", median " +
           ClockOrBeyond(r.medianClearSeconds, limit) + ", 90% " +
           ClockOrBeyond(r.p90ClearSeconds, limit) + "; median of the runs that cleared " +
           (r.medianClearSecondsOfCleared ? Clock(*r.medianClearSecondsOfCleared)
                                          : QByteArray("none, no run cleared")) +
           '\n';
    out += "  balls lost: " + QByteArray::number(r.ballsLostPerMinute, 'f', 2) + " per minute\n";
    out += "  hardness removed: " + QByteArray::number(100 * r.hardnessRemovedShare, 'f', 1) +
           "% of " + QByteArray::number(r.totalHardness) + " in " +
           Count(r.bricksInPlay, "brick", "bricks") + '\n';
    out += "  last tenth of the hardness: median " +
           (r.lastTenthSeconds ? Clock(*r.lastTenthSeconds)
                               : QByteArray("none, most runs did not clear")) +
           '\n';
    out += "  brick hits: median " + Figure(r.medianHits) + " per run\n";
    return out;
}

} // namespace

FileResult SimulateFile(const QString& file, const SimulationOptions& options, bool json,
                        bool force, std::vector<SimulatedStage>* kept, int rowNameWidth,
                        FigureCache* cache, const QByteArray& rowName) {
    FileResult result;
    BrickTable table{};
    // When reading failed or was refused, result already holds the message.
    if (!ReadForSimulate(file, force, table, result))
        return result;
    std::optional<SimulationResult> r = PlayTable(file, table, options, cache, result);
    if (!r)
        return result;
    // JSON takes precedence, then a table row when a name width is given, and otherwise the report
    // over several lines.
    if (json)
        result.out = JsonLine(FiguresJson(file, *r, options));
    else if (rowNameWidth > 0)
        result.out = FiguresRow(file, *r, options, rowNameWidth, rowName);
    else
        result.out = FiguresReport(file, *r, options);
    // The caller gets each stage's file name, the table played and its summary after this returns.
    if (kept)
        kept->push_back(SimulatedStage{file, table, std::move(*r), {}});
    return result;
}

FileResult CheckFile(const QString& file, bool json, FailOn failOn) {
    StageCheck check;
    // Unlike the strict commands, nothing is refused here: every diagnostic is reported.
    const StageReadResult read = CheckInput(file, check);
    if (!Succeeded(read)) {
        FileResult failed = CannotRead(file, read);
        if (json)
            failed.out =
                JsonLine({{QStringLiteral("file"), file}, {QStringLiteral("error"), Reason(read)}});
        return failed;
    }
    const bool notAStage = check.Verdict().kind == ReadVerdict::Kind::NotAStage;
    const bool anyError =
        notAStage ||
        std::any_of(check.diagnostics.begin(), check.diagnostics.end(),
                    [](const Diagnostic& d) { return d.severity == Diagnostic::Severity::Error; });
    FileResult result;
    // Found when there is any error or the file is not a stage, or, with FailOn::Warning, when
    // there is any diagnostic at all.
    if (anyError || (failOn == FailOn::Warning && !check.diagnostics.empty()))
        result.status = Found;
    if (json) {
        QJsonArray diagnostics;
        for (const Diagnostic& d : check.diagnostics)
            diagnostics.append(ToJson(d));
        // JSON gives the file name as it was passed, not escaped the way Shown escapes it in text.
        QJsonObject o{{QStringLiteral("file"), file}, {QStringLiteral("diagnostics"), diagnostics}};
        if (notAStage)
            o.insert(QStringLiteral("error"), QString::fromUtf8(NotAStage));
        result.out = JsonLine(o);
        return result;
    }
    if (notAStage)
        result.out += Message(file, "error", NotAStage);
    for (const Diagnostic& d : check.diagnostics)
        result.out +=
            Message(file, d.at, SeverityName(d.severity), QByteArray::fromStdString(d.message));
    return result;
}

FileResult FormatFile(const QString& file, const FormatOptions& options) {
    const bool fromInput = IsStandardStream(file);
    // Both --check and --diff only report; neither writes anything.
    const bool changeNothing = options.check || options.diff;
    StageCheck check;
    std::string original; // the bytes read, as far as the comparison needs them
    if (fromInput) {
        // The whole input: it cannot be read twice, and a diff needs it.
        if (const int error = ReadBytes(STDIN_FILENO, std::string::npos - 1, original))
            return Failure(file, SystemReason(error));
        // A stream buffer over the bytes already held, so CheckStage parses exactly the bytes that
        // are later compared and diffed.
        struct ViewBuffer : std::streambuf {
            explicit ViewBuffer(std::string& bytes) {
                setg(bytes.data(), bytes.data(), bytes.data() + bytes.size());
            }
        } buffer(original);
        check = CheckStage(buffer);
    } else if (const StageReadResult read = CheckStageFile(NativeName(file), check);
               !Succeeded(read)) {
        return CannotRead(file, read);
    }

    // A file that reading changes would be changed for good; an empty one
    // would become a stage.
    const QByteArray leftAlone = fromInput ? "nothing written" : "file left as it is";
    // An empty file is refused with a note, since writing formatted output would create a stage
    // where there was none.
    if (check.empty) {
        FileResult result = Failure(file, "empty file: there is no stage to format");
        result.err += Message(file, "note", leftAlone);
        return result;
    }
    // Only clean files are formatted. Refused gives the first problem and the note that nothing
    // changed.
    if (check.Verdict().kind != ReadVerdict::Kind::Clean)
        return Refused(file, check, leftAlone);

    const std::string formatted = FormatStage(check.table);
    if (!fromInput) {
        // Comparing needs only formatted.size() bytes, since a file holding more than that must
        // differ; a diff needs the whole file.
        const std::size_t needed = options.diff ? std::string::npos - 1 : formatted.size();
        if (const int error = ReadRegularFile(NativeName(file), needed, original))
            return Failure(file, SystemReason(error));
    }
    // A byte-for-byte comparison: a file read past `needed` has a different length and so counts
    // as not in form.
    const bool inForm = original == formatted;
    FileResult result;
    // The status is Found only when the text differs. check prints the shown name, diff prints a
    // unified diff, and both can be set at once.
    if (changeNothing) {
        if (inForm)
            return result;
        result.status = Found;
        if (options.check)
            result.out += Shown(file) + '\n';
        if (options.diff)
            result.out += UnifiedDiff(Shown(file), original, formatted);
        return result;
    }
    // From standard input, the formatted text goes to the output bytes whether or not it differs.
    if (fromInput) {
        result.out = QByteArray::fromStdString(formatted);
        return result;
    }
    // A file already in form is not rewritten.
    if (inForm)
        return result;

    struct stat info {};
    // The link count is taken before writing; if stat fails it counts as 1, so no warning is
    // given.
    const nlink_t links = ::stat(NativeName(file).c_str(), &info) == 0 ? info.st_nlink : 1;
    std::string reason;
    if (!WriteStageFile(NativeName(file), check.table, &reason))
        return Failure(file, "cannot write: " + QString::fromLocal8Bit(reason).toUtf8());
    // The new text is a new file: the file's other names keep the old one.
    if (links > 1)
        result.err = Message(file, "warning",
                             "the file had " + QByteArray::number(static_cast<qulonglong>(links)) +
                                 " hard links: this name now holds the new text, the others "
                                 "still hold the old");
    return result;
}

QByteArray CsvHeader() {
    // Matches the fields ExportFile writes for each brick; ExportFile itself writes no header.
    return "file,slot,column,row,hardness,color,x,y,width,height\n";
}

FileResult ExportFile(const QString& file, ExportFormat format, bool force) {
    StageCheck check;
    FileResult result;
    if (!ReadStrictly(file, force, "not exported; --force exports what reading stores", check,
                      result))
        return result;
    const BrickTable& table = check.table;
    QJsonArray bricks;
    // The file name is encoded once, as the file system's bytes, and CSV-quoted if it needs it.
    const QByteArray name = CsvField(QFile::encodeName(file));
    for (int k = 0; k < SlotCount; ++k) {
        const Brick& b = table[static_cast<std::size_t>(k)];
        // Slots with hardness 0 are left out of both CSV and JSON.
        if (b.Hardness == 0)
            continue;
        // Slot 480 lies outside the grid: it has no column and row.
        const bool inGrid = IsGridSlot(k);
        if (format == ExportFormat::Csv) {
            // A slot outside the grid gets empty column and row fields in CSV, and null in JSON.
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
    // The JSON is written only after the loop, as one line holding all the bricks; CSV rows were
    // added inside the loop.
    if (format == ExportFormat::Json)
        result.out = JsonLine({{QStringLiteral("file"), file}, {QStringLiteral("bricks"), bricks}});
    return result;
}

FileResult RenderFile(const QString& file, const RenderTarget& target, const RenderOptions& options,
                      int scale, bool force) {
    StageCheck check;
    FileResult result;
    if (!ReadStrictly(file, force, "not rendered; --force renders what reading stores", check,
                      result))
        return result;
    QImage image = RenderStage(check.table, options);
    // FastTransformation scales by nearest neighbour, so at scale 3 each pixel becomes a sharp 3×3
    // block.
    if (scale > 1)
        image = image.scaled(image.width() * scale, image.height() * scale, Qt::IgnoreAspectRatio,
                             Qt::FastTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is encoded in memory first, so the target is not touched unless encoding succeeded.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return Failure(target.output, "cannot write: the PNG could not be encoded");
    FileResult written = WriteOutput(target, png, PngSignature, "a PNG");
    written.err = result.err + written.err; // the warnings of --force first
    return written;
}

QString PngName(const QString& file) {
    QString name = QFileInfo(file).fileName();
    // Only the last dot is cut, and only when it is not the first character, and the folder is
    // dropped: "dir/stage.DAT" gives "stage.png", "a.b.DAT" gives "a.b.png", and ".DAT" gives
    // ".DAT.png".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name + QStringLiteral(".png");
}

} // namespace dovrane::stage
