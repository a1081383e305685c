/*
 * Checks and simulates a stage set: a folder of stages plus an optional set file giving order,
 * rules, targets and a rising rule. CheckSetFile reports the set file's diagnostics as text or as
 * one JSON line. SimulateSet prints those diagnostics and collects every player the set names. It
 * then plays each stage for each player. After each stage it judges the targets and rising steps
 * against the figures gathered so far, prints that stage's row with its judgements, and ends with
 * a summary and a timing note.
 */
#include "SetCommands.h"

#include "Analysis.h"
#include "Clock.h"
#include "Game.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>
#include <exception>
#include <map>
#include <new>
#include <string>

namespace dovrane::stage {

namespace {

// Each write is flushed at once, so lines on out and err appear in the order they were written.
void Write(FILE* stream, const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stream);
    std::fflush(stream);
}

QByteArray Clock(double seconds) {
    return QByteArray::fromStdString(GameClock(seconds));
}

// For example, 0.6 gives "60.0%".
QByteArray Percent(double share) {
    return QByteArray::number(100 * share, 'f', 1) + '%';
}

// A band in words: "4:00.0 to 6:00.0", "60.0% or more", "at most 2:00.0".
QByteArray BandText(const Band& band, QByteArray (*show)(double)) {
    if (band.low && band.high)
        return show(*band.low) + " to " + show(*band.high);
    if (band.low)
        return show(*band.low) + " or more";
    if (band.high)
        return "at most " + show(*band.high);
    // A band with neither bound accepts any value.
    return "anything";
}

// No band gives null; otherwise a two-element array with null for a missing bound, so a lower
// bound of 240 alone gives [240, null].
QJsonValue BandJson(const std::optional<Band>& band) {
    if (!band)
        return QJsonValue();
    return QJsonArray{band->low ? QJsonValue(*band->low) : QJsonValue(),
                      band->high ? QJsonValue(*band->high) : QJsonValue()};
}

QJsonValue SecondsOrNull(const std::optional<double>& s) {
    return s ? QJsonValue(*s) : QJsonValue();
}

// What a set holds, in a few words: "order, rules, 3 targets, rising".
QByteArray Contents(const SetFile& file) {
    QByteArrayList parts;
    if (!file.order.isEmpty())
        parts << "order";
    if (file.rules)
        parts << "rules";
    if (!file.targets.empty())
        parts << QByteArray::number(static_cast<qulonglong>(file.targets.size())) +
                     (file.targets.size() == 1 ? " target" : " targets");
    if (file.rising)
        parts << "rising";
    // A set file that sets none of the four parts.
    return parts.isEmpty() ? QByteArray("nothing that changes the play") : parts.join(", ");
}

// The figures of each stage (by name) for each player (by key).
using SetFigures = std::map<QString, std::map<std::string, SimulationResult>>;

// Gives null when the stage was not played, or not played for this player. std::map keeps its
// elements in place on insertion, so the pointer stays valid while later stages are added.
const SimulationResult* Find(const SetFigures& figures, const QString& stage,
                             const std::string& player) {
    const auto s = figures.find(stage);
    if (s == figures.end())
        return nullptr;
    const auto p = s->second.find(player);
    return p == s->second.end() ? nullptr : &p->second;
}

} // namespace

FileResult CheckSetFile(const StageSet& set, bool json, FailOn failOn) {
    FileResult result;
    // The status is Failed for an unreadable file. It is Found for a broken set, or, under
    // FailOn::Warning, for any diagnostic. Otherwise it stays Ok.
    const bool broken = set.Broken();
    if (set.file.unreadable)
        result.status = Failed;
    else if (broken || (failOn == FailOn::Warning && !set.file.diagnostics.empty()))
        result.status = Found;
    if (!json) {
        for (const SetDiagnostic& d : set.file.diagnostics)
            (set.file.unreadable ? result.err : result.out) += Shown(d.Text(set.setFile)) + '\n';
        return result;
    }
    QJsonArray diagnostics;
    for (const SetDiagnostic& d : set.file.diagnostics) {
        QJsonObject o{{QStringLiteral("severity"), d.severity == SetDiagnostic::Severity::Error
                                                       ? QStringLiteral("error")
                                                       : QStringLiteral("warning")},
                      {QStringLiteral("message"), d.message}};
        // Line and column are given only for diagnostics tied to a position, that is, when the
        // line is above zero.
        if (d.line > 0) {
            o.insert(QStringLiteral("line"), d.line);
            o.insert(QStringLiteral("column"), d.column);
        }
        if (!d.where.isEmpty())
            o.insert(QStringLiteral("where"), d.where);
        diagnostics.append(o);
    }
    result.out = JsonLine({{QStringLiteral("file"), set.setFile},
                           {QStringLiteral("set"), set.folder},
                           {QStringLiteral("diagnostics"), diagnostics}});
    return result;
}

GameSettings SetSettings(const StageSet& set, const SetRequest& request) {
    // A set file without rules counts as an empty GivenRules, which the request's rules are laid
    // over.
    return request.rules.Over(set.file.rules.value_or(GivenRules{})).Settings();
}

SimulationOptions SetOptions(const StageSet& set, const SetRequest& request,
                             const PlayerRecord& player) {
    SimulationOptions options = AnalysisOptions(player, SetSettings(set, request));
    options.threads = 0; // every processor
    // Runs and seed fall back to the player's analysis defaults when the request leaves them
    // unset.
    options.runs = request.runs.value_or(options.runs);
    options.seed = request.seed.value_or(options.seed);
    options.timeLimitSeconds = request.timeLimitSeconds;
    return options;
}

int SimulateSet(const StageSet& set, const SetRequest& request, std::vector<SimulatedStage>* kept,
                FILE* out, FILE* err) {
    QElapsedTimer clock;
    clock.start();
    const QByteArray folder = Shown(set.folder);
    const QString setFile = QDir(set.folder).filePath(SetFileName);
    // The diagnostics go to err in JSON mode too, so the JSON output holds only figure lines.
    for (const SetDiagnostic& d : set.file.diagnostics)
        Write(err, Shown(d.Text(setFile)) + '\n');
    // A broken set stops here, before any player is looked up or any stage is played.
    if (set.Broken()) {
        Write(err, folder + ": note: not simulated: the set file has errors\n");
        return Failed;
    }
    if (set.stages.isEmpty()) {
        Write(err, folder + ": error: no .DAT file in the folder\n");
        return Failed;
    }

    // The players: the rows' first, then those that the targets and the
    // rising rule name, each once.
    std::vector<PlayerRegistry::Entry> players{
        std::make_shared<const PlayerRecord>(request.player)};
    bool unknown = false;
    // Keys already present, including the row player's, are skipped, so each player is played
    // once. An unknown key is reported with the list of known keys, and the search goes on so that
    // every bad name is shown before returning.
    auto need = [&](const std::string& key, const QString& where) {
        if (std::any_of(players.begin(), players.end(),
                        [&](const auto& p) { return p->key == key; }))
            return;
        if (PlayerRegistry::Entry p = Players().Find(key)) {
            players.push_back(std::move(p));
            return;
        }
        unknown = true;
        Write(err, Shown(setFile) + ": error: " + where.toUtf8() + ": no player '" +
                       QByteArray::fromStdString(key) + "'; the players are " +
                       QByteArray::fromStdString(Players().Keys()) + '\n');
    };
    for (const SetTarget& t : set.file.targets)
        need(t.player, QStringLiteral("targets[%1].player").arg(t.index));
    if (set.file.rising)
        need(set.file.rising->player, QStringLiteral("rising.player"));
    if (unknown)
        return Failed;

    // The rules are checked once, with the row player's options, before any stage is played.
    const SimulationOptions rowOptions = SetOptions(set, request, request.player);
    if (const std::string problem = SimulationProblem(rowOptions); !problem.empty()) {
        Write(err, Shown(setFile) + ": error: rules: " + QByteArray::fromStdString(problem) + '\n');
        return Failed;
    }
    int nameWidth = 0;
    // The longest shown stage path plus one; for "set/a.DAT" this gives 10.
    for (const QString& stage : set.stages)
        nameWidth = std::max(nameWidth, static_cast<int>(Shown(set.PathOf(stage)).size()) + 1);
    // Text mode only: the folder line, then the table heading sized by nameWidth.
    if (!request.json)
        Write(out, folder + ": " + QByteArray::number(static_cast<qulonglong>(set.stages.size())) +
                       (set.stages.size() == 1 ? " stage" : " stages") +
                       (set.setFile.isEmpty() ? QByteArray(" in natural order, no set file")
                                              : "; " + Shown(setFile) + ": " + Contents(set.file)) +
                       '\n' + SimulationTableHeading(rowOptions, nameWidth));

    // With checkTargets a miss is an error and at the end turns an Ok status into Found; without
    // it a miss is a warning.
    const char* missSeverity = request.checkTargets ? "error" : "warning";
    int status = Ok;
    // played and fromCache count figures per stage and player, not per stage.
    int missed = 0, targetsJudged = 0, risingJudged = 0, played = 0, fromCache = 0;
    SetFigures figures;
    for (const QString& stage : set.stages) {
        const QString path = set.PathOf(stage);
        FileResult result;
        try {
            BrickTable table{};
            // When the stage cannot be read, nothing is played, but its messages and status still
            // go through below.
            if (ReadForSimulate(path, request.force, table, result)) {
                for (const PlayerRegistry::Entry& player : players) {
                    FileResult more;
                    bool cached = false;
                    SimulationOptions options = SetOptions(set, request, *player);
                    if (request.recordings)
                        options.recorded = request.recordings->For(path, player->key);
                    std::optional<SimulationResult> r =
                        PlayTable(path, table, options, request.cache, more, &cached);
                    // The stage's warnings once, not once for each player.
                    for (const QByteArray& line : more.err.split('\n'))
                        if (!line.isEmpty() && !result.err.contains(line))
                            result.err += line + '\n';
                    result.status = std::max(result.status, more.status);
                    // A player without figures ends this stage's play. Later players then have no
                    // figures here, and Find returns null for them.
                    if (!r)
                        break;
                    // Exactly one of the two counters goes up.
                    ++(cached ? fromCache : played);
                    figures[stage][player->key] = std::move(*r);
                }
                // Only the row player's figures are kept; their target bands are added below.
                if (kept && Find(figures, stage, request.player.key))
                    kept->push_back(
                        SimulatedStage{path, table, *Find(figures, stage, request.player.key), {}});
            }
        } catch (const std::bad_alloc&) {
            // An exception fails this stage only; the loop goes on with the next stage.
            result.status = Failed;
            result.err += Shown(path) + ": error: out of memory\n";
        } catch (const std::exception& e) {
            result.status = Failed;
            result.err += Shown(path) + ": error: " + QByteArray(e.what()) + '\n';
        }
        status = std::max(status, result.status);

        // What this stage gives, judged with what is known so far.
        const SetVerdicts verdicts = JudgeSet(
            set, [&](const QString& s, const std::string& p) { return Find(figures, s, p); });
        QByteArray lines;
        QJsonArray targetsJson;
        std::optional<QJsonObject> risingJson;
        const double limit = rowOptions.timeLimitSeconds;
        // JudgeSet runs after every stage, but a target is counted and printed only on its own
        // stage, once its figures exist.
        for (const TargetVerdict& v : verdicts.targets) {
            const SetTarget& t = *v.target;
            if (t.stage != stage || !v.played)
                continue;
            ++targetsJudged;
            const QByteArray who = "targets[" + QByteArray::number(t.index) + "] " +
                                   QByteArray::fromStdString(t.player);
            const SimulationResult& r = *Find(figures, stage, t.player);
            // Adds a "holds" or "MISSED" line under the row. A miss is also counted and reported
            // on err, naming the target's field.
            auto judge = [&](const char* field, bool holds, const QByteArray& value,
                             const QByteArray& band) {
                lines += "  " + who + ": " + value + ", wanted " + band + ": " +
                         (holds ? "holds" : "MISSED") + '\n';
                if (holds)
                    return;
                ++missed;
                Write(err, Shown(setFile) + ": " + missSeverity + ": targets[" +
                               QByteArray::number(t.index) + "]." + field + ": " + Shown(stage) +
                               ", " + QByteArray::fromStdString(t.player) + ": " + value +
                               ", wanted " + band + '\n');
            };
            if (t.medianSeconds)
                judge("medianSeconds", v.medianHolds,
                      "median " + ClockOrBeyond(r.medianClearSeconds, limit),
                      BandText(*t.medianSeconds, Clock));
            if (t.clearShare)
                judge("clearShare", v.clearShareHolds, "cleared " + Percent(v.clearShare),
                      BandText(*t.clearShare, Percent));
            // Bands are attached only to the entry just kept for this stage, and only for the row
            // player's targets.
            if (kept && !kept->empty() && kept->back().file == path &&
                t.player == request.player.key) {
                if (t.medianSeconds)
                    kept->back().targets.medianSeconds.push_back(*t.medianSeconds);
                if (t.clearShare)
                    kept->back().targets.clearShare.push_back(*t.clearShare);
            }
            targetsJson.append(
                QJsonObject{{QStringLiteral("target"), t.index},
                            {QStringLiteral("player"), QString::fromStdString(t.player)},
                            {QStringLiteral("medianSeconds"), SecondsOrNull(r.medianClearSeconds)},
                            {QStringLiteral("medianBand"), BandJson(t.medianSeconds)},
                            {QStringLiteral("medianHolds"), v.medianHolds},
                            {QStringLiteral("clearShare"), v.clearShare},
                            {QStringLiteral("clearShareBand"), BandJson(t.clearShare)},
                            {QStringLiteral("clearShareHolds"), v.clearShareHolds},
                            {QStringLiteral("holds"), v.Holds()}});
        }
        // Judges only this stage's step; the median to beat comes from the stage named as its
        // previous one.
        for (const RisingVerdict& v : verdicts.rising) {
            if (v.stage != stage)
                continue;
            ++risingJudged;
            const std::string& player = set.file.rising->player;
            const SimulationResult& r = *Find(figures, stage, player);
            const SimulationResult& before = *Find(figures, v.previous, player);
            const QByteArray median = "median " + ClockOrBeyond(r.medianClearSeconds, limit);
            // For example, a tolerance of 0.1 shows as "90% of" the previous stage's median.
            const QByteArray least =
                Clock(v.leastSeconds) + ", " +
                QByteArray::number(100 * (1 - set.file.rising->tolerance), 'g', 6) + "% of " +
                Shown(v.previous) + "'s " + ClockOrBeyond(before.medianClearSeconds, limit);
            lines += "  rising " + QByteArray::fromStdString(player) + ": " + median;
            if (v.breather)
                lines += ", a breather (rising.except)\n";
            else
                lines +=
                    ", wanted at least " + least + ": " + (v.Holds() ? "holds" : "MISSED") + '\n';
            // Whether a breather counts as a miss is left to Holds; only the wording of the line
            // differs.
            if (!v.Holds()) {
                ++missed;
                Write(err, Shown(setFile) + ": " + missSeverity + ": rising: " + Shown(stage) +
                               ", " + QByteArray::fromStdString(player) + ": " + median +
                               ", wanted at least " + least + '\n');
            }
            // If several rising verdicts fall on one stage, the JSON keeps the last one.
            risingJson = QJsonObject{
                {QStringLiteral("player"), QString::fromStdString(player)},
                {QStringLiteral("previous"), v.previous},
                {QStringLiteral("medianSeconds"), SecondsOrNull(r.medianClearSeconds)},
                {QStringLiteral("previousMedianSeconds"), SecondsOrNull(before.medianClearSeconds)},
                {QStringLiteral("leastSeconds"), v.leastSeconds},
                {QStringLiteral("breather"), v.breather},
                {QStringLiteral("holds"), v.Holds()}};
        }

        // The stage's messages come before its row, and are printed even when there is no row.
        Write(err, result.err);
        const SimulationResult* row = Find(figures, stage, request.player.key);
        // Without the row player's figures, no row or JSON line is written, and the target lines
        // gathered for this stage are dropped.
        if (!row)
            continue;
        if (request.json) {
            QJsonObject o = FiguresJson(path, *row, rowOptions);
            o.insert(QStringLiteral("set"), set.folder);
            o.insert(QStringLiteral("targets"), targetsJson);
            if (risingJson)
                o.insert(QStringLiteral("rising"), *risingJson);
            Write(out, JsonLine(o));
        } else {
            Write(out, FiguresRow(path, *row, rowOptions, nameWidth) + lines);
        }
    }

    // Wall-clock time of the whole set, from milliseconds.
    const double seconds = static_cast<double>(clock.elapsed()) / 1000;
    const int judged = targetsJudged + risingJudged;
    if (request.json) {
        QJsonArray stages;
        for (const QString& s : set.stages)
            stages.append(s);
        // JSON mode always ends with this summary line. Its "holds" is true only with no miss and
        // a status other than Failed.
        Write(out, JsonLine({{QStringLiteral("set"), set.folder},
                             {QStringLiteral("setFile"),
                              set.setFile.isEmpty() ? QJsonValue() : QJsonValue(set.setFile)},
                             {QStringLiteral("stages"), stages},
                             {QStringLiteral("targetsJudged"), targetsJudged},
                             {QStringLiteral("risingJudged"), risingJudged},
                             {QStringLiteral("missed"), missed},
                             {QStringLiteral("holds"), missed == 0 && status != Failed},
                             {QStringLiteral("figuresPlayed"), played},
                             {QStringLiteral("figuresFromCache"), fromCache},
                             {QStringLiteral("seconds"), seconds}}));
    } else if (judged > 0) {
        // For example: "set: 2 of 3 targets and 1 rising steps judged: all hold".
        Write(out,
              folder + ": " + QByteArray::number(targetsJudged) + " of " +
                  QByteArray::number(static_cast<qulonglong>(set.file.targets.size())) +
                  " targets and " + QByteArray::number(risingJudged) + " rising steps judged: " +
                  (missed == 0 ? QByteArray("all hold") : QByteArray::number(missed) + " missed") +
                  '\n');
    }
    // For example, 4 played and 2 cached give "4 of 6 stage figures played".
    Write(err, folder + ": note: " + QByteArray::number(played) + " of " +
                   QByteArray::number(played + fromCache) + " stage figures played (" +
                   QByteArray::number(static_cast<qulonglong>(players.size())) +
                   (players.size() == 1 ? " player" : " players") +
                   "), the rest from the cache, in " + QByteArray::number(seconds, 'f', 1) +
                   " s\n");
    // Misses raise only an Ok status; a Failed or Found status from the stages is kept.
    if (status == Ok && missed > 0 && request.checkTargets)
        status = Found;
    return status;
}

} // namespace dovrane::stage
