// dovrane-stage on a folder as a set, as CI runs it: simulate plays the set in
// its order under its rules with the difficulty window's games, judges its
// targets and rising rule (--check-targets fails on a miss), says so in JSON,
// shares the editor's cache and shades the targets in --chart; check reports a
// broken set file; a broken one is refused.
#include "Analysis.h"
#include "FigureCache.h"
#include "StageFile.h"
#include "StageSet.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>

using namespace dovrane;
using namespace dovrane::test;

namespace {

QList<QByteArray> Lines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QList<QJsonObject> JsonLines(const QByteArray& text) {
    QList<QJsonObject> objects;
    for (const QByteArray& line : Lines(text))
        objects << QJsonDocument::fromJson(line).object();
    return objects;
}

// Three small stages that play in seconds, the expert taking longer on each:
// one brick; three; a row of twelve of hardness 2.
const QByteArray OneBrick = StageText({{300, Placed(300, 1)}});
const QByteArray ThreeBricks =
    StageText({{300, Placed(300, 1)}, {301, Placed(301, 1)}, {302, Placed(302, 2)}});
QByteArray RowOfTwelve() {
    QList<QPair<int, QByteArray>> row;
    for (int k = 288; k < 300; ++k)
        row.append({k, Placed(k, 2)});
    return StageText(row);
}

} // namespace

class TestStageSets : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    QString path(const QString& name) const { return dir->filePath(name); }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    // The set of the tests: in natural order s2, s3, s10, as its file
    // orders them s10 first.
    void writeSet(const QByteArray& setFile) {
        QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("set")));
        write(QStringLiteral("set/s10.DAT"), OneBrick);
        write(QStringLiteral("set/s2.dat"), ThreeBricks);
        write(QStringLiteral("set/s3.DAT"), RowOfTwelve());
        if (!setFile.isEmpty())
            write(QStringLiteral("set/dovrane-set.json"), setFile);
    }
    QString cache() const { return path(QStringLiteral("cache")); }
    // dovrane-stage, with the cache of the test's own (init).
    ToolRun Run(const QStringList& args) { return RunTool(args, dir->path()); }

  private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("cache")));
        // The tool's environment is the test's.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache()));
    }

    // Without a set file: natural order, the normal rules, and the games of
    // the difficulty window: 200 runs from seed 1, the same figures.
    void aFolderIsPlayedAsTheEditorPlaysIt() {
        writeSet({});
        const ToolRun run =
            Run({QStringLiteral("simulate"), QStringLiteral("--json"), QStringLiteral("set")});
        QCOMPARE(run.status, 0);
        const QList<QJsonObject> lines = JsonLines(run.out);
        QCOMPARE(lines.size(), 4);
        QStringList files;
        for (int i = 0; i < 3; ++i)
            files << lines[i].value(QStringLiteral("file")).toString();
        QCOMPARE(files, (QStringList{"set/s2.dat", "set/s3.DAT", "set/s10.DAT"}));
        QCOMPARE(lines[3].value(QStringLiteral("stages")).toArray().size(), 3);
        QVERIFY(lines[3].value(QStringLiteral("setFile")).isNull());
        QVERIFY2(Lines(run.err).size() == 1 && run.err.startsWith("set: note: 3 of 3 stage "
                                                                  "figures played (1 player)"),
                 run.err.constData());

        // What the difficulty window shows for the stage: its batches of
        // games, summed up.
        BrickTable table{};
        QVERIFY(ReadStageFile(QFile::encodeName(path(QStringLiteral("set/s3.DAT"))).toStdString(),
                              table)
                    .status == StageReadResult::Status::Read);
        const SimulationOptions options =
            AnalysisOptions(CasualPlayer(), PresetSettings(GamePreset::Normal));
        const SimulationResult editor =
            FiguresOf(table, options, PlayBatch(table, options, 0, AnalysisGames)).summary;
        const QJsonObject cli = lines[1];
        QCOMPARE(cli.value(QStringLiteral("runs")).toInt(), AnalysisGames);
        QCOMPARE(cli.value(QStringLiteral("seed")).toString(), QString::number(AnalysisSeed));
        QCOMPARE(cli.value(QStringLiteral("clearedRuns")).toInt(), editor.clearedRuns);
        QVERIFY(editor.clearedRuns > 0 && editor.clearedRuns < AnalysisGames);
        QCOMPARE(cli.value(QStringLiteral("medianClearSeconds")).toDouble(),
                 editor.medianClearSeconds.value());
        QCOMPARE(cli.value(QStringLiteral("ballsLostPerMinute")).toDouble(),
                 editor.ballsLostPerMinute);
    }

    // The set file's order and rules; each option replaces one rule.
    void orderAndRules_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<double>("ballSpeed");
        QTest::addColumn<double>("paddleWidth");
        QTest::addColumn<int>("balls");
        QTest::addColumn<double>("speedUp");
        QTest::newRow("the set's") << QStringList{} << 400.0 << 48.0 << 5 << 0.02;
        QTest::newRow("a paddle given")
            << QStringList{QStringLiteral("--paddle-width"), QStringLiteral("70")} << 400.0 << 70.0
            << 5 << 0.02;
        // The set's ball speed and balls stand over another preset.
        QTest::newRow("another preset")
            << QStringList{QStringLiteral("--preset"), QStringLiteral("easy")} << 400.0 << 80.0 << 5
            << 0.0;
        QTest::newRow("balls given")
            << QStringList{QStringLiteral("--balls"), QStringLiteral("unlimited")} << 400.0 << 48.0
            << 0 << 0.02;
    }
    void orderAndRules() {
        QFETCH(QStringList, options);
        QFETCH(double, ballSpeed);
        QFETCH(double, paddleWidth);
        QFETCH(int, balls);
        QFETCH(double, speedUp);
        writeSet(R"({"order": ["s10.DAT", "s1.DAT"],
                     "rules": {"preset": "hard", "ballSpeed": 400, "balls": 5}})");
        const ToolRun run = Run(QStringList{QStringLiteral("simulate"), QStringLiteral("--json"),
                                            QStringLiteral("--runs"), QStringLiteral("3")} +
                                options + QStringList{QStringLiteral("set")});
        QCOMPARE(run.status, 0);
        QCOMPARE(Lines(run.err).first(),
                 QByteArray("set/dovrane-set.json: warning: order[1]: 's1.DAT' is not a stage "
                            "file of the folder"));
        const QList<QJsonObject> lines = JsonLines(run.out);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0].value(QStringLiteral("file")).toString(), QStringLiteral("set/s10.DAT"));
        QCOMPARE(lines[1].value(QStringLiteral("file")).toString(), QStringLiteral("set/s2.dat"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(lines[i].value(QStringLiteral("ballSpeed")).toDouble(), ballSpeed);
            QCOMPARE(lines[i].value(QStringLiteral("paddleWidth")).toDouble(), paddleWidth);
            QCOMPARE(lines[i].value(QStringLiteral("speedUp")).toDouble(), speedUp);
            const QJsonValue given = lines[i].value(QStringLiteral("balls"));
            QCOMPARE(given.isString() ? given.toString() : QString::number(given.toInt()),
                     balls ? QString::number(balls) : QStringLiteral("unlimited"));
            QCOMPARE(lines[i].value(QStringLiteral("runs")).toInt(), 3);
        }
    }

    // Targets and the rising rule with a breather: their lines in the text,
    // their verdicts in JSON, and --check-targets' exit status.
    void targetsAndRising() {
        // The expert's medians rise from s2 to s3; s10 (one brick) is far
        // easier, a breather. The casual player's clear rate on s3 is below 1.
        const QByteArray holds = R"({
            "order": ["s2.dat", "s3.DAT", "s10.DAT"],
            "targets": [
                {"stage": "s3.DAT", "player": "expert", "medianSeconds": [10, 120]},
                {"stage": "s3.DAT", "player": "casual", "clearShare": [0.3, 0.99]}
            ],
            "rising": {"player": "expert", "tolerance": 0.1, "except": ["s10.DAT"]}
        })";
        writeSet(holds);
        const QStringList check{QStringLiteral("simulate"), QStringLiteral("--cache"),
                                QStringLiteral("--check-targets"), QStringLiteral("set")};
        ToolRun run = Run(check);
        QCOMPARE(run.status, 0);
        QList<QByteArray> out = Lines(run.out);
        QCOMPARE(out[0], QByteArray("set: 3 stages; set/dovrane-set.json: order, 2 targets, "
                                    "rising"));
        QVERIFY(out[1].startsWith("casual player, normal preset, 3 balls, 200 runs per stage, "
                                  "seed 1"));
        QVERIFY(out[3].startsWith("set/s2.dat: "));
        QVERIFY(out[4].startsWith("set/s3.DAT: "));
        QVERIFY2(out[5].startsWith("  targets[0] expert: median ") && out[5].endsWith(": holds"),
                 out[5].constData());
        QVERIFY2(out[6].startsWith("  targets[1] casual: cleared ") &&
                     out[6].contains(", wanted 30.0% to 99.0%: holds"),
                 out[6].constData());
        QVERIFY2(out[7].startsWith("  rising expert: median ") && out[7].endsWith(": holds"),
                 out[7].constData());
        QVERIFY(out[8].startsWith("set/s10.DAT: "));
        QVERIFY2(out[9].startsWith("  rising expert: median ") &&
                     out[9].endsWith(", a breather (rising.except)"),
                 out[9].constData());
        QCOMPARE(out[10], QByteArray("set: 2 of 2 targets and 2 rising steps judged: all hold"));
        QVERIFY2(run.err.startsWith("set: note: 6 of 6 stage figures played (2 players)"),
                 run.err.constData());

        // The same set with bands that the figures miss and no breather.
        QByteArray breaks = holds;
        breaks.replace("[10, 120]", "[null, 5]")
            .replace(R"("except": ["s10.DAT"])", R"("except": [])");
        write(QStringLiteral("set/dovrane-set.json"), breaks);
        run = Run(check);
        QCOMPARE(run.status, 1);
        const QList<QByteArray> err = Lines(run.err);
        QCOMPARE(err.size(), 3);
        QVERIFY2(err[0].startsWith("set/dovrane-set.json: error: targets[0].medianSeconds: s3.DAT, "
                                   "expert: median ") &&
                     err[0].endsWith(", wanted at most 0:05.0"),
                 err[0].constData());
        QVERIFY2(err[1].startsWith("set/dovrane-set.json: error: rising: s10.DAT, expert: median "),
                 err[1].constData());
        // Every figure came from the cache this time.
        QVERIFY2(err[2].startsWith("set: note: 0 of 6 stage figures played"), err[2].constData());
        QVERIFY(Lines(run.out).last().endsWith("judged: 2 missed"));
        // Without --check-targets a miss is a warning, and the run succeeds.
        run = Run({QStringLiteral("simulate"), QStringLiteral("set")});
        QCOMPARE(run.status, 0);
        QVERIFY(run.err.startsWith("set/dovrane-set.json: warning: targets[0].medianSeconds: "));

        // JSON: the verdicts beside each stage's figures, and the set's.
        run = Run({QStringLiteral("simulate"), QStringLiteral("--cache"), QStringLiteral("--json"),
                   QStringLiteral("--check-targets"), QStringLiteral("set")});
        QCOMPARE(run.status, 1);
        const QList<QJsonObject> lines = JsonLines(run.out);
        QCOMPARE(lines.size(), 4);
        QVERIFY(!lines[0].contains(QStringLiteral("rising")));
        const QJsonArray targets = lines[1].value(QStringLiteral("targets")).toArray();
        QCOMPARE(targets.size(), 2);
        const QJsonObject expert = targets[0].toObject();
        QCOMPARE(expert.value(QStringLiteral("player")).toString(), QStringLiteral("expert"));
        QCOMPARE(expert.value(QStringLiteral("medianBand")).toArray(),
                 (QJsonArray{QJsonValue(), 5}));
        QVERIFY(expert.value(QStringLiteral("medianSeconds")).toDouble() > 5);
        QCOMPARE(expert.value(QStringLiteral("medianHolds")).toBool(), false);
        QCOMPARE(expert.value(QStringLiteral("holds")).toBool(), false);
        const QJsonObject casual = targets[1].toObject();
        QCOMPARE(casual.value(QStringLiteral("clearShareHolds")).toBool(), true);
        QCOMPARE(casual.value(QStringLiteral("clearShare")).toDouble(),
                 lines[1].value(QStringLiteral("clearedShare")).toDouble());
        const QJsonObject rising = lines[2].value(QStringLiteral("rising")).toObject();
        QCOMPARE(rising.value(QStringLiteral("previous")).toString(), QStringLiteral("s3.DAT"));
        QCOMPARE(rising.value(QStringLiteral("breather")).toBool(), false);
        QCOMPARE(rising.value(QStringLiteral("holds")).toBool(), false);
        QCOMPARE(rising.value(QStringLiteral("leastSeconds")).toDouble(),
                 0.9 * rising.value(QStringLiteral("previousMedianSeconds")).toDouble());
        QCOMPARE(lines[3].value(QStringLiteral("missed")).toInt(), 2);
        QCOMPARE(lines[3].value(QStringLiteral("holds")).toBool(), false);
        QCOMPARE(lines[3].value(QStringLiteral("figuresFromCache")).toInt(), 6);
    }

    // --cache keeps each stage's figures where the editor's difficulty window
    // finds them: the entry of its own request.
    void theCacheIsTheEditors() {
        writeSet(R"({"rules": {"preset": "easy"}})");
        QCOMPARE(Run({QStringLiteral("simulate"), QStringLiteral("--cache"), QStringLiteral("set")})
                     .status,
                 0);
        BrickTable table{};
        QVERIFY(ReadStageFile(QFile::encodeName(path(QStringLiteral("set/s2.dat"))).toStdString(),
                              table)
                    .status == StageReadResult::Status::Read);
        FigureCache figures(QFile::encodeName(cache() + QStringLiteral("/dovrane")).toStdString());
        const FiguresRequest request(
            table, AnalysisOptions(CasualPlayer(), PresetSettings(GamePreset::Easy)));
        const std::optional<PlayerFigures> found = figures.Find(request);
        QVERIFY(found);
        QCOMPARE(found->summary.runs, AnalysisGames);
    }

    // A set is played once for each player simulate is given, a player of a
    // player file too, whom the set's targets may name; --record writes the
    // games of every stage and player.
    void eachPlayerPlaysTheSet() {
        writeSet(R"({"targets": [{"stage": "s10.DAT", "player": "anna", "clearShare": [0, 1]}]})");
        QFile::copy(QStringLiteral(DOVRANE_PLAYERS_CORPUS "/anna.json"), path("anna.json"));
        const ToolRun run =
            Run({QStringLiteral("simulate"), QStringLiteral("--json"), QStringLiteral("--runs"),
                 QStringLiteral("2"), QStringLiteral("--player"), QStringLiteral("expert"),
                 QStringLiteral("--player-file"), QStringLiteral("anna.json"),
                 QStringLiteral("--record"), QStringLiteral("plays"), QStringLiteral("set")});
        QVERIFY2(run.status == 0, run.err.constData());
        const QList<QJsonObject> lines = JsonLines(run.out);
        QCOMPARE(lines.size(), 8);
        for (int i = 0; i < 8; ++i) {
            if (i % 4 == 3) {
                QCOMPARE(lines[i].value(QStringLiteral("stages")).toArray().size(), 3);
                continue;
            }
            QCOMPARE(lines[i].value(QStringLiteral("player")).toString(),
                     i < 4 ? QStringLiteral("expert") : QStringLiteral("anna"));
            QCOMPARE(lines[i].value(QStringLiteral("runs")).toInt(), 2);
        }
        QStringList plays = QDir(path(QStringLiteral("plays"))).entryList(QDir::Files);
        QCOMPARE(plays.size(), 12);
        QVERIFY2(plays.contains(QStringLiteral("s10-anna-0002.play")) &&
                     plays.contains(QStringLiteral("s2-expert-0001.play")),
                 qPrintable(plays.join(u' ')));
    }

    // A broken set file is refused with its problems; so is a player that
    // no one knows. check reports the set file's problems.
    void brokenSetFiles() {
        writeSet("{\n  \"order\": [\"s2.dat\"\n  \"rules\": {}\n}\n");
        ToolRun run = Run({QStringLiteral("simulate"), QStringLiteral("set")});
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(Lines(run.err),
                 (QList<QByteArray>{"set/dovrane-set.json:3:4: error: missing value separator",
                                    "set: note: not simulated: the set file has errors"}));
        run = Run({QStringLiteral("check"), QStringLiteral("set")});
        QCOMPARE(run.status, 1);
        QCOMPARE(Lines(run.out),
                 QList<QByteArray>{"set/dovrane-set.json:3:4: error: missing value separator"});

        write(QStringLiteral("set/dovrane-set.json"),
              R"({"targets": [{"stage": "s2.dat", "player": "expert", "clearShare": [1, 0]}],
                  "order": ["../s2.dat"]})");
        run = Run({QStringLiteral("check"), QStringLiteral("--json"), QStringLiteral("set")});
        QCOMPARE(run.status, 1);
        const QList<QJsonObject> lines = JsonLines(run.out);
        QCOMPARE(lines.size(), 4); // the set file, then its three stages
        QCOMPARE(lines[0].value(QStringLiteral("file")).toString(),
                 QStringLiteral("set/dovrane-set.json"));
        const QJsonArray diagnostics = lines[0].value(QStringLiteral("diagnostics")).toArray();
        QCOMPARE(diagnostics.size(), 2);
        QCOMPARE(diagnostics[0].toObject().value(QStringLiteral("where")).toString(),
                 QStringLiteral("order[0]"));
        QCOMPARE(diagnostics[1].toObject().value(QStringLiteral("where")).toString(),
                 QStringLiteral("targets[0].clearShare"));
        QCOMPARE(lines[1].value(QStringLiteral("file")).toString(), QStringLiteral("set/s2.dat"));

        write(QStringLiteral("set/dovrane-set.json"),
              R"({"targets": [{"stage": "s2.dat", "player": "nobody", "clearShare": [0, 1]}]})");
        run = Run({QStringLiteral("simulate"), QStringLiteral("set")});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.startsWith("set/dovrane-set.json: error: targets[0].player: no player "
                                    "'nobody'; the players are expert, casual, random\n"),
                 run.err.constData());
        // Clean, check says nothing.
        write(QStringLiteral("set/dovrane-set.json"), R"({"order": ["s3.DAT"]})");
        run = Run({QStringLiteral("check"), QStringLiteral("set")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out + run.err, QByteArray());
    }

    // --chart shades the bands of the targets of the player it draws.
    void theChartShadesTheTargets() {
        writeSet(R"({"targets": [{"stage": "s3.DAT", "player": "expert",
                                  "medianSeconds": [null, null]},
                                 {"stage": "s2.dat", "player": "casual", "clearShare": [0, 1]}]})");
        const QStringList args{QStringLiteral("simulate"), QStringLiteral("--player"),
                               QStringLiteral("expert"),   QStringLiteral("--runs"),
                               QStringLiteral("5"),        QStringLiteral("--chart"),
                               QStringLiteral("with.png"), QStringLiteral("set")};
        QCOMPARE(Run(args).status, 0);
        write(QStringLiteral("set/dovrane-set.json"), "{}");
        QStringList without = args;
        without[6] = QStringLiteral("without.png");
        QCOMPARE(Run(without).status, 0);
        const QImage with(path(QStringLiteral("with.png")));
        const QImage plain(path(QStringLiteral("without.png")));
        QVERIFY(!with.isNull() && with.size() == plain.size());
        // An open band runs the plot's height, behind the second stage
        // alone: the middle of that column is tinted green there, low in the
        // plot, below the times; the casual player's target is not drawn.
        const QPoint at(76 + (720 - 76 - 52) * 3 / 6, 36 + 316 - 8);
        const QColor tinted = with.pixelColor(at);
        QCOMPARE(plain.pixelColor(at), QColor(Qt::white));
        QVERIFY2(tinted.green() > tinted.red() && tinted.green() > tinted.blue(),
                 qPrintable(tinted.name()));
        const QPoint first(76 + (720 - 76 - 52) / 6, 36 + 316 - 8);
        QCOMPARE(with.pixelColor(first), plain.pixelColor(first));
    }
};

QTEST_GUILESS_MAIN(TestStageSets)
#include "test_stage_sets.moc"
