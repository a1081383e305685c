/*
 * Reads a folder of stage files and its set file into a StageSet, and judges the set's targets
 * against simulation figures. ReadSetFile reads the bytes with ReadRegular, and ParseSetFile
 * checks each top-level key with a reader for its section; all of these add to one Report, which
 * caps the diagnostics list. ReadStageSet orders the folder's .dat files, listed ones first and
 * the rest by NaturalLess, and warns of names that match no file. JudgeSet asks the caller's
 * lookup for figures by stage and player, and records the measured values beside each target's
 * bounds and each neighbouring pair of stages.
 */
#include "StageSet.h"

#include "PlayerRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dovrane {

namespace {

using Severity = SetDiagnostic::Severity;

// A name or key for a message: control characters as '?', cut short.
QString Clean(QString text) {
    // Text over 40 characters keeps 37 and gains "...", so the result is at most 40: a
    // 50-character key becomes its first 37 plus three dots.
    if (text.size() > 40)
        text = text.left(37) + QStringLiteral("...");
    // Each C0 control and DEL becomes '?', so a key holding a newline cannot split the message
    // across lines.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    return text;
}

// A value as the file spells it, for messages: compact JSON, cut short.
QString Spelt(const QJsonValue& v) {
    QString text;
    // Strings are shown quoted but unescaped, arrays and objects as compact JSON, and numbers with
    // up to 12 significant digits, so 1e20 shows as 1e+20.
    if (v.isString())
        text = QStringLiteral("\"%1\"").arg(v.toString());
    else if (v.isArray())
        text = QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    else if (v.isObject())
        text = QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    else if (v.isBool())
        text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (v.isNull())
        text = QStringLiteral("null");
    else
        text = QString::number(v.toDouble(), 'g', 12);
    return Clean(text);
}

QString Number(double v) {
    return QString::number(v, 'g', 12);
}

// Collects the diagnostics of one reading, up to MaxSetDiagnostics.
class Report {
  public:
    // The vector belongs to the caller and must outlive the report. Entries already in it count
    // against the limit, which matters when ReadStageSet adds warnings after parsing.
    explicit Report(std::vector<SetDiagnostic>& out) : out_(out) {}
    void Add(Severity severity, const QString& where, const QString& message, int line = 0,
             int column = 0) {
        const auto size = static_cast<int>(out_.size());
        // Up to MaxSetDiagnostics entries are stored as given, the next becomes a single "more
        // problems" entry, and any later ones only raise that entry to an error. With a limit of
        // 3, entries one to three are kept, the fourth turns into the notice, and a fifth error
        // makes the notice an error.
        if (size < MaxSetDiagnostics) {
            out_.push_back({severity, line, column, where, message});
        } else if (size == MaxSetDiagnostics) {
            // The last place says that there are more, as an error if one of
            // them is.
            out_.push_back({severity, 0, 0, {}, QStringLiteral("more problems, not shown")});
        } else if (severity == Severity::Error) {
            // Broken() looks only at severities, so this keeps a file with a late error broken.
            out_.back().severity = Severity::Error;
        }
    }
    void Error(const QString& where, const QString& message) {
        Add(Severity::Error, where, message);
    }
    void Warning(const QString& where, const QString& message) {
        Add(Severity::Warning, where, message);
    }
    // Whether no more is shown: a long list need not be read further.
    bool Full() const { return static_cast<int>(out_.size()) > MaxSetDiagnostics; }

  private:
    std::vector<SetDiagnostic>& out_;
};

// Index("targets", 2) gives "targets[2]".
QString Index(const QString& where, qsizetype i) {
    return QStringLiteral("%1[%2]").arg(where).arg(i);
}

QString Member(const QString& where, const QString& key) {
    // Member("", "rules") gives "rules", and Member("targets[0]", "stage") gives
    // "targets[0].stage".
    return where.isEmpty() ? key : where + u'.' + key;
}

// The line and column (from 1, in characters) of a byte offset into UTF-8
// text.
std::pair<int, int> Place(const QByteArray& bytes, qsizetype offset) {
    // Offsets outside the text are clamped, so an error reported past the end maps to the last
    // position.
    offset = std::clamp<qsizetype>(offset, 0, bytes.size());
    int line = 1;
    int column = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // Columns count characters: every byte that is not of the form 10xxxxxx starts one. For
        // "aé", offset 3 gives column 3, since é's second byte adds nothing.
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) { // not a continuation byte
            ++column;
        }
    }
    return {line, column};
}

// A number within [low, high]; an error naming the range otherwise.
// `what` names one value: "a time in seconds".
std::optional<double> NumberIn(const QJsonValue& v, double low, double high, const QString& where,
                               const QString& what, Report& report) {
    // Every JSON number, whole or not, passes isDouble, and both bounds are inclusive.
    if (v.isDouble() && v.toDouble() >= low && v.toDouble() <= high)
        return v.toDouble();
    report.Error(where, QStringLiteral("must be %1 from %2 to %3, not %4")
                            .arg(what, Number(low), Number(high), Spelt(v)));
    return std::nullopt;
}

// A plain file name, or an error.
std::optional<QString> FileName(const QJsonValue& v, const QString& where, Report& report) {
    if (!v.isString()) {
        report.Error(where, QStringLiteral("must be a file name, not %1").arg(Spelt(v)));
        return std::nullopt;
    }
    const QString name = v.toString();
    // The shared check rejects empty names, '/', '..' and control characters.
    if (const QString problem = FileNameProblem(name); !problem.isEmpty()) {
        report.Error(where, problem);
        return std::nullopt;
    }
    return name;
}

// A list of plain file names, none twice.
QStringList FileNames(const QJsonValue& v, const QString& where, Report& report) {
    QStringList names;
    if (!v.isArray()) {
        report.Error(where, QStringLiteral("must be an array of file names, not %1").arg(Spelt(v)));
        return names;
    }
    const QJsonArray array = v.toArray();
    // Once the report is full, reading stops, and the names gathered so far are returned.
    for (qsizetype i = 0; i < array.size() && !report.Full(); ++i) {
        const std::optional<QString> name = FileName(array[i], Index(where, i), report);
        if (!name)
            continue;
        // A repeat is reported at its later index, naming the first. ["a.dat", "b.dat", "a.dat"]
        // gives an error at order[2] that mentions order[0], and only the first copy is kept.
        if (const qsizetype first = names.indexOf(*name); first >= 0) {
            report.Error(
                Index(where, i),
                QStringLiteral("'%1' is listed twice (%2)").arg(Clean(*name), Index(where, first)));
            continue;
        }
        names << *name;
    }
    return names;
}

std::optional<std::string> PlayerKey(const QJsonValue& v, const QString& where, Report& report) {
    // KeyIsWellFormed alone decides whether a key is accepted; a value that is not a string fails
    // before it is asked.
    if (v.isString() && KeyIsWellFormed(v.toString().toStdString()))
        return v.toString().toStdString();
    report.Error(where, QStringLiteral("must be a player's key (1 to 32 lower-case letters, "
                                       "digits and '-', starting with a letter), not %1")
                            .arg(Spelt(v)));
    return std::nullopt;
}

// Whether the object has only the keys given; an error for each other.
void OnlyKeys(const QJsonObject& o, std::initializer_list<const char*> keys, const QString& where,
              Report& report) {
    QStringList known;
    for (const char* k : keys)
        known << QString::fromLatin1(k);
    // Each unknown key is an error, so a misspelt key breaks the file, unlike unknown top-level
    // keys, which ParseSetFile only warns of.
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!known.contains(it.key()))
            report.Error(Member(where, Clean(it.key())),
                         QStringLiteral("unknown key; %1 takes %2")
                             .arg(where, known.join(QStringLiteral(", "))));
}

std::optional<GivenRules> ReadRules(const QJsonValue& v, Report& report) {
    const QString where = QStringLiteral("rules");
    if (!v.isObject()) {
        report.Error(where, QStringLiteral("must be an object, not %1").arg(Spelt(v)));
        return std::nullopt;
    }
    const QJsonObject o = v.toObject();
    OnlyKeys(o, {"preset", "ballSpeed", "speedUpPercent", "speedCap", "paddleWidth", "balls"},
             where, report);
    GivenRules rules;
    if (o.contains(u"preset")) {
        const QJsonValue p = o.value(u"preset");
        // PresetFromName also runs on a value that is not a string, whose toString is empty; the
        // error test checks isString first either way.
        rules.preset = PresetFromName(p.toString().toStdString());
        if (!p.isString() || !rules.preset)
            report.Error(
                Member(where, QStringLiteral("preset")),
                QStringLiteral("must be \"easy\", \"normal\" or \"hard\", not %1").arg(Spelt(p)));
    }
    // Each numeric key is optional. When it is absent, or out of range with an error, the field
    // stays unset; scale applies only after the range check.
    const auto number = [&](const char* key, double low, double high, const char* what,
                            std::optional<double>& field, double scale = 1) {
        const QString name = QString::fromLatin1(key);
        if (!o.contains(name))
            return;
        if (const auto n = NumberIn(o.value(name), low, high, Member(where, name),
                                    QString::fromUtf8(what), report))
            field = *n * scale;
    };
    number("ballSpeed", MinBallSpeed, MaxBallSpeed, "a speed in px/s", rules.ballSpeed);
    // Checked as a percentage and stored as a fraction: 25 becomes 0.25, and the bound of 100
    // times MaxSpeedUp keeps the stored value within MaxSpeedUp.
    number("speedUpPercent", 0, 100 * MaxSpeedUp, "a percentage", rules.speedUp, 0.01);
    number("speedCap", MinSpeedCap, MaxSpeedCap, "a multiple of the ball speed", rules.speedCap);
    number("paddleWidth", MinPaddleWidth, MaxPaddleWidth, "a width in px", rules.paddleWidth);
    if (o.contains(u"balls")) {
        const QJsonValue b = o.value(u"balls");
        const double n = b.toDouble();
        // "balls" takes the string "unlimited" or a whole number from 1 to MaxBalls: 3 passes,
        // while 2.5 and 0 are errors.
        if (b.isString() && b.toString() == QLatin1String("unlimited"))
            rules.balls = UnlimitedBalls;
        else if (b.isDouble() && n >= 1 && n <= MaxBalls && n == std::floor(n))
            rules.balls = static_cast<int>(n);
        else
            report.Error(Member(where, QStringLiteral("balls")),
                         QStringLiteral("must be a whole number from 1 to %1 or \"unlimited\", "
                                        "not %2")
                             .arg(MaxBalls)
                             .arg(Spelt(b)));
    }
    // The warning is judged on the settings the rules produce, not only on the keys given, and as
    // a warning it leaves the rules in use.
    const GameSettings settings = rules.Settings();
    if (settings.speedUp > 0 && settings.speedCap <= 1)
        report.Warning(Member(where, QStringLiteral("speedUpPercent")),
                       QStringLiteral("the ball never speeds up while the speed cap is 1: give "
                                      "speedCap too"));
    // Rules come back even when a key had an error; that field stays unset, and the error breaks
    // the file.
    return rules;
}

// `what` names the values: "times in seconds"; `one` one of them.
std::optional<Band> ReadBand(const QJsonValue& v, double low, double high, const QString& where,
                             const QString& what, const QString& one, Report& report) {
    // toArray of a value that is not an array is empty.
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 2) {
        report.Error(where, QStringLiteral("must be [low, high], two %1 from %2 to %3 or null "
                                           "for an open end, not %4")
                                .arg(what, Number(low), Number(high), Spelt(v)));
        return std::nullopt;
    }
    Band band;
    bool ok = true;
    // A null end stays open: [null, 30] means at most 30, and [null, null] holds any value.
    for (int end = 0; end < 2; ++end) {
        const QJsonValue e = a[end];
        if (e.isNull())
            continue;
        const std::optional<double> n = NumberIn(e, low, high, Index(where, end), one, report);
        (end == 0 ? band.low : band.high) = n;
        // Both ends are checked before giving up, so each bad end gets its own error.
        ok = ok && n;
    }
    if (!ok)
        return std::nullopt;
    // Equal ends are allowed: [10, 10] holds only 10.
    if (band.low && band.high && *band.low > *band.high) {
        report.Error(where, QStringLiteral("the low end %1 is above the high end %2")
                                .arg(Number(*band.low), Number(*band.high)));
        return std::nullopt;
    }
    return band;
}

std::vector<SetTarget> ReadTargets(const QJsonValue& v, Report& report) {
    const QString where = QStringLiteral("targets");
    std::vector<SetTarget> targets;
    if (!v.isArray()) {
        report.Error(where, QStringLiteral("must be an array of targets, not %1").arg(Spelt(v)));
        return targets;
    }
    const QJsonArray array = v.toArray();
    for (qsizetype i = 0; i < array.size() && !report.Full(); ++i) {
        const QString at = Index(where, i);
        if (!array[i].isObject()) {
            report.Error(at, QStringLiteral("must be an object, not %1").arg(Spelt(array[i])));
            continue;
        }
        const QJsonObject o = array[i].toObject();
        OnlyKeys(o, {"stage", "player", "medianSeconds", "clearShare"}, at, report);
        SetTarget t;
        // index keeps the position in the file, so later warnings name targets[i] correctly even
        // after invalid targets before it are dropped.
        t.index = static_cast<int>(i);
        // Every check runs even after a failure, so one target reports all its problems; only a
        // target with no error joins the list.
        bool ok = true;
        for (const char* key : {"stage", "player"})
            if (!o.contains(QLatin1String(key))) {
                report.Error(at, QStringLiteral("has no \"%1\"").arg(QLatin1String(key)));
                ok = false;
            }
        // At least one of the two bands is needed, and a target may give both.
        if (!o.contains(u"medianSeconds") && !o.contains(u"clearShare")) {
            report.Error(at, QStringLiteral("gives neither \"medianSeconds\" nor \"clearShare\""));
            ok = false;
        }
        if (o.contains(u"stage")) {
            const auto name =
                FileName(o.value(u"stage"), Member(at, QStringLiteral("stage")), report);
            ok = ok && name;
            // An invalid name leaves stage empty, but ok is already false, so the target is
            // dropped.
            t.stage = name.value_or(QString());
        }
        if (o.contains(u"player")) {
            const auto key =
                PlayerKey(o.value(u"player"), Member(at, QStringLiteral("player")), report);
            ok = ok && key;
            t.player = key.value_or(std::string());
        }
        if (o.contains(u"medianSeconds")) {
            t.medianSeconds = ReadBand(o.value(u"medianSeconds"), 0, MaxTimeLimitSeconds,
                                       Member(at, QStringLiteral("medianSeconds")),
                                       QStringLiteral("times in seconds"),
                                       QStringLiteral("a time in seconds"), report);
            ok = ok && t.medianSeconds;
        }
        if (o.contains(u"clearShare")) {
            t.clearShare =
                ReadBand(o.value(u"clearShare"), 0, 1, Member(at, QStringLiteral("clearShare")),
                         QStringLiteral("shares"), QStringLiteral("a share"), report);
            ok = ok && t.clearShare;
        }
        if (ok)
            targets.push_back(std::move(t));
    }
    return targets;
}

std::optional<RisingRule> ReadRising(const QJsonValue& v, Report& report) {
    const QString where = QStringLiteral("rising");
    if (!v.isObject()) {
        report.Error(where, QStringLiteral("must be an object, not %1").arg(Spelt(v)));
        return std::nullopt;
    }
    const QJsonObject o = v.toObject();
    OnlyKeys(o, {"player", "tolerance", "except"}, where, report);
    RisingRule rule;
    bool ok = true;
    // A missing or malformed player, or a bad tolerance, fails the rule.
    if (!o.contains(u"player")) {
        report.Error(where, QStringLiteral("has no \"player\""));
        ok = false;
    } else if (const auto key =
                   PlayerKey(o.value(u"player"), Member(where, QStringLiteral("player")), report)) {
        rule.player = *key;
    } else {
        ok = false;
    }
    if (o.contains(u"tolerance")) {
        const auto t =
            NumberIn(o.value(u"tolerance"), 0, 1, Member(where, QStringLiteral("tolerance")),
                     QStringLiteral("a share"), report);
        ok = ok && t;
        // An absent tolerance leaves RisingRule's own default.
        rule.tolerance = t.value_or(0);
    }
    // Problems in except do not clear ok: bad or repeated names are dropped with an error and the
    // rest kept, while the error still breaks the file.
    if (o.contains(u"except"))
        rule.except =
            FileNames(o.value(u"except"), Member(where, QStringLiteral("except")), report);
    if (!ok)
        return std::nullopt;
    return rule;
}

// The bytes of a regular file, up to one more than the limit; 0 or the
// error. Opening never blocks (a FIFO, a device).
int ReadRegular(const QString& path, QByteArray& bytes) {
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer, O_NOCTTY keeps a terminal from
    // becoming the controlling one, and O_CLOEXEC keeps the descriptor out of child programs.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    struct stat info {};
    // fstat checks the file actually opened, so the type tested is that of the file then read.
    int error = ::fstat(fd, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
    char chunk[65536];
    // The loop ends once the buffer is past MaxSetFileBytes, holding at most one chunk beyond the
    // limit, so callers test size > limit.
    while (error == 0 && bytes.size() <= MaxSetFileBytes) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A read cut short by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        else if (n == 0)
            break;
        else
            bytes.append(chunk, static_cast<qsizetype>(n));
    }
    ::close(fd);
    // The descriptor is closed on every path after a successful open, and bytes may hold a partial
    // read when an error comes back.
    return error;
}

// Compares runs of digits by value: fewer significant digits is smaller,
// then digit by digit.
int CompareDigits(QStringView a, QStringView b) {
    // Leading zeros are dropped but one digit always remains: "000" becomes "0", and "007" becomes
    // "7".
    auto significant = [](QStringView s) {
        qsizetype i = 0;
        while (i + 1 < s.size() && s[i] == u'0')
            ++i;
        return s.mid(i);
    };
    const QStringView x = significant(a);
    const QStringView y = significant(b);
    // More significant digits means a larger number, so "12" beats "9" on length alone. Runs of
    // equal length compare digit by digit, which never converts a long run to an integer.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

bool IsDigit(QChar c) {
    // Only ASCII digits form runs; other digits compare as plain characters.
    return c >= u'0' && c <= u'9';
}

qsizetype DigitsEnd(const QString& s, qsizetype from) {
    while (from < s.size() && IsDigit(s[from]))
        ++from;
    return from;
}

} // namespace

QString SetDiagnostic::Text(const QString& file) const {
    QString text = file;
    if (line > 0)
        text += QStringLiteral(":%1:%2").arg(line).arg(column);
    text +=
        severity == Severity::Error ? QStringLiteral(": error: ") : QStringLiteral(": warning: ");
    if (!where.isEmpty())
        text += where + QStringLiteral(": ");
    return text + message;
}

bool Band::Holds(double value) const {
    // An unset end is open, and both ends are inclusive.
    return (!low || value >= *low) && (!high || value <= *high);
}

bool SetFile::Broken() const {
    // Warnings alone never make a file broken.
    return std::any_of(diagnostics.begin(), diagnostics.end(), [](const SetDiagnostic& d) {
        return d.severity == SetDiagnostic::Severity::Error;
    });
}

QString FileNameProblem(const QString& name) {
    // The checks run in this order: empty, then '/' or '..' anywhere, so "a..b.dat" is refused
    // too, then control characters. The first control character is shown as four lower-case hex
    // digits, as U+000a.
    if (name.isEmpty())
        return QStringLiteral("a file name is not empty");
    if (name.contains(u'/') || name.contains(QLatin1String("..")))
        return QStringLiteral("'%1' is not a plain file name: it holds '/' or '..'")
            .arg(Clean(name));
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("a file name holds no control character (U+%1)")
                .arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return {};
}

SetFile ParseSetFile(const QByteArray& bytes) {
    SetFile file;
    Report report(file.diagnostics);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // Qt's offset is in bytes; Place turns it into a line and column.
        const auto [line, column] = Place(bytes, error.offset);
        report.Add(Severity::Error, {}, error.errorString(), line, column);
        // A syntax error or a value that is not an object ends the reading here, leaving order,
        // rules, targets and rising empty behind one error.
        return file;
    }
    if (!document.isObject()) {
        report.Error({}, QStringLiteral("the file must hold one JSON object"));
        return file;
    }
    const QJsonObject top = document.object();
    for (auto it = top.begin(); it != top.end(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("order"))
            file.order = FileNames(it.value(), key, report);
        else if (key == QLatin1String("rules"))
            file.rules = ReadRules(it.value(), report);
        else if (key == QLatin1String("targets"))
            file.targets = ReadTargets(it.value(), report);
        else if (key == QLatin1String("rising"))
            file.rising = ReadRising(it.value(), report);
        else if (key == QLatin1String("$schema")) {
            if (!it.value().isString())
                report.Error(
                    key,
                    QStringLiteral("must be the schema's address, not %1").arg(Spelt(it.value())));
        } else {
            // Unknown top-level keys only warn, and SetFileWithOrder keeps them when it rewrites
            // the file.
            report.Warning(Clean(key), QStringLiteral("unknown key, left alone"));
        }
    }
    return file;
}

bool NaturalLess(const QString& a, const QString& b) {
    // Separate indices are needed because digit runs of different lengths are stepped over
    // together: "a007" and "a7" line up again after their runs.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        // Runs of digits by value; other characters one by one, so that
        // "stage.DAT" comes before "stage1.DAT" and that before "stageA.DAT".
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const qsizetype iEnd = DigitsEnd(a, i);
            const qsizetype jEnd = DigitsEnd(b, j);
            if (const int c =
                    CompareDigits(QStringView(a).mid(i, iEnd - i), QStringView(b).mid(j, jEnd - j)))
                return c < 0;
            i = iEnd;
            j = jEnd;
            continue;
        }
        // Other characters compare case-folded by UTF-16 unit, so "B.dat" and "b.dat" tie here.
        const char16_t x = a[i].toCaseFolded().unicode();
        const char16_t y = b[j].toCaseFolded().unicode();
        if (x != y)
            return x < y;
        ++i;
        ++j;
    }
    // When one string runs out first, the one with characters left sorts after it. A full tie, as
    // "a07" against "a7" or "A.dat" against "a.dat", falls to QString's own order, so the sort
    // stays fixed.
    if ((i < a.size()) != (j < b.size()))
        return j < b.size(); // the shorter first
    // Equal but for case or leading zeros: by the characters.
    return a < b;
}

QStringList StageFileNames(const QString& folder) {
    // NoSort, since the list is sorted below.
    QStringList names =
        QDir(folder).entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::NoSort);
    // QDir's filter takes any case; a name only ".dat" long is hidden.
    std::sort(names.begin(), names.end(), NaturalLess);
    return names;
}

QString StageSet::PathOf(const QString& stage) const {
    return QDir(folder).filePath(stage);
}

int ReadSetFileBytes(const QString& path, QByteArray& bytes) {
    return ReadRegular(path, bytes);
}

SetFile ReadSetFile(const QString& path, bool* exists) {
    QByteArray bytes;
    const int error = ReadRegular(path, bytes);
    // Any error but ENOENT counts as a file that exists, a permission error included.
    if (exists)
        *exists = error != ENOENT;
    // A missing file gives an empty SetFile with no diagnostics, which is not broken.
    if (error == ENOENT)
        return {};
    SetFile file;
    // unreadable sets read failures apart from problems in the content.
    file.unreadable = error != 0;
    if (error != 0) {
        const QString reason = error == EINVAL ? QStringLiteral("not a regular file")
                                               : QString::fromLocal8Bit(std::strerror(error));
        file.diagnostics.push_back(
            {Severity::Error, 0, 0, {}, QStringLiteral("cannot be read: %1").arg(reason)});
        return file;
    }
    // An oversized file was read only just past the limit and is not parsed.
    if (bytes.size() > MaxSetFileBytes) {
        file.diagnostics.push_back(
            {Severity::Error,
             0,
             0,
             {},
             QStringLiteral("larger than %1 bytes: not read").arg(MaxSetFileBytes)});
        return file;
    }
    return ParseSetFile(bytes);
}

StageSet ReadStageSet(const QString& folder) {
    StageSet set;
    set.folder = folder;
    const QStringList found = StageFileNames(folder);
    const QString path = QDir(folder).filePath(SetFileName);
    bool exists = false;
    set.file = ReadSetFile(path, &exists);
    // setFile stays empty when the folder has no set file.
    if (exists)
        set.setFile = path;
    // A broken file's order is ignored: stages come in natural order, and no warnings are added.
    if (set.file.Broken()) {
        set.stages = found;
        return set;
    }
    // This report appends to the parse diagnostics, so the cap counts both together.
    Report report(set.file.diagnostics);
    // Listed names first, in their order; the rest in natural order.
    for (qsizetype i = 0; i < set.file.order.size(); ++i) {
        const QString& name = set.file.order[i];
        // A listed name missing from the folder is only warned of. FileNames already dropped
        // repeats, so no stage is added twice.
        if (found.contains(name))
            set.stages << name;
        else
            report.Warning(
                Index(QStringLiteral("order"), i),
                QStringLiteral("'%1' is not a stage file of the folder").arg(Clean(name)));
    }
    for (const QString& name : found)
        if (!set.stages.contains(name))
            set.stages << name;
    // A target whose stage is missing stays in the list; JudgeSet then leaves it unplayed, since
    // the stages lack that name.
    for (const SetTarget& t : set.file.targets)
        if (!found.contains(t.stage))
            report.Warning(
                Member(Index(QStringLiteral("targets"), t.index), QStringLiteral("stage")),
                QStringLiteral("'%1' is not a stage file of the folder").arg(Clean(t.stage)));
    if (set.file.rising)
        for (qsizetype i = 0; i < set.file.rising->except.size(); ++i)
            if (!found.contains(set.file.rising->except[i]))
                report.Warning(Index(QStringLiteral("rising.except"), i),
                               QStringLiteral("'%1' is not a stage file of the folder")
                                   .arg(Clean(set.file.rising->except[i])));
    return set;
}

double MedianOrLimit(const SimulationResult& figures) {
    // A result with no median clear time counts as taking the whole time limit.
    return figures.medianClearSeconds.value_or(figures.timeLimitSeconds);
}

int SetVerdicts::Missed() const {
    // Counts the verdicts of both lists whose Holds is false.
    return static_cast<int>(
        std::count_if(targets.begin(), targets.end(), [](const auto& v) { return !v.Holds(); }) +
        std::count_if(rising.begin(), rising.end(), [](const auto& v) { return !v.Holds(); }));
}

SetVerdicts JudgeSet(const StageSet& set, const FiguresLookup& figures) {
    SetVerdicts verdicts;
    // A broken set gives no verdicts at all.
    if (set.Broken())
        return verdicts;
    for (const SetTarget& t : set.file.targets) {
        TargetVerdict v;
        // The verdict points into set.file.targets, so it is valid only while that set lives
        // unchanged.
        v.target = &t;
        // Figures are not asked for a stage outside the set, and such a target stays unplayed with
        // its values at their defaults.
        if (const SimulationResult* r =
                set.stages.contains(t.stage) ? figures(t.stage, t.player) : nullptr) {
            v.played = true;
            v.medianSeconds = MedianOrLimit(*r);
            v.clearShare = r->clearedShare;
            // A band the target does not give counts as held.
            v.medianHolds = !t.medianSeconds || t.medianSeconds->Holds(v.medianSeconds);
            v.clearShareHolds = !t.clearShare || t.clearShare->Holds(v.clearShare);
        }
        verdicts.targets.push_back(v);
    }
    if (const auto& rule = set.file.rising) {
        // Each stage is compared with the one before it in play order. A pair where either side
        // lacks figures is skipped, so with stages A, B and C and no figures for B, neither B nor
        // C is judged.
        for (qsizetype i = 1; i < set.stages.size(); ++i) {
            const SimulationResult* previous = figures(set.stages[i - 1], rule->player);
            const SimulationResult* current = figures(set.stages[i], rule->player);
            if (!previous || !current)
                continue;
            RisingVerdict v;
            v.stage = set.stages[i];
            v.previous = set.stages[i - 1];
            v.medianSeconds = MedianOrLimit(*current);
            v.previousMedianSeconds = MedianOrLimit(*previous);
            // With a previous median of 60 s and a tolerance of 0.1, the least time is 60 × 0.9 =
            // 54 s.
            v.leastSeconds = v.previousMedianSeconds * (1 - rule->tolerance);
            // Stages named in except are still judged, only marked.
            v.breather = rule->except.contains(v.stage);
            verdicts.rising.push_back(v);
        }
    }
    return verdicts;
}

} // namespace dovrane
