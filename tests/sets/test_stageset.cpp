// The set reader: the stage files of a folder in natural order, the set
// file's order, rules, targets and rising rule, its errors in the form
// compilers print, hostile set files, and the verdicts on figures.
#include "StageSet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace dovrane;

namespace {

// The helper's open truncates any earlier content, and the helper returns false unless every byte
// was written.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every diagnostic as the command line prints it, for "dovrane-set.json".
QStringList Texts(const SetFile& file) {
    QStringList texts;
    for (const SetDiagnostic& d : file.diagnostics)
        texts << d.Text(SetFileName);
    return texts;
}

// The time limit 7200 s is what verdicts use for a missing median: in verdicts, a stage without a
// median is judged at 7200 s.
SimulationResult Figures(std::optional<double> median, double clearShare) {
    SimulationResult r;
    r.timeLimitSeconds = 7200;
    r.medianClearSeconds = median;
    r.clearedShare = clearShare;
    return r;
}

} // namespace

class TestStageSet : public QObject {
    Q_OBJECT

  private slots:
    void naturalOrder_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("numbers by value")
            << QStringList{"stage10.DAT", "stage2.DAT", "stage1.DAT", "stage100.DAT"}
            << QStringList{"stage1.DAT", "stage2.DAT", "stage10.DAT", "stage100.DAT"};
        // Equal values keep an order: more leading zeros first, so 001, 01, 1 for the value 1.
        QTest::newRow("leading zeros")
            << QStringList{"10.DAT", "09.DAT", "1.DAT", "01.DAT", "001.DAT"}
            << QStringList{"001.DAT", "01.DAT", "1.DAT", "09.DAT", "10.DAT"};
        // Case is set aside first, so b1 comes before B2 because 1 < 2. Names equal but for case
        // are then ordered by characters, putting A.DAT before a.DAT.
        QTest::newRow("case aside, then by characters")
            << QStringList{"b.DAT", "B2.dat", "a.DAT", "A.DAT", "b1.DAT"}
            << QStringList{"A.DAT", "a.DAT", "b.DAT", "b1.DAT", "B2.dat"};
        QTest::newRow("several numbers")
            << QStringList{"w2-s10.DAT", "w10-s1.DAT", "w2-s9.DAT", "w1-s20.DAT"}
            << QStringList{"w1-s20.DAT", "w2-s9.DAT", "w2-s10.DAT", "w10-s1.DAT"};
        // "stage" is a prefix of the others and comes first. Then, at the sixth character, '.'
        // comes before the digit '1' and the digit before the letter 'A'.
        QTest::newRow("digits before letters, shorter first")
            << QStringList{"stageA.DAT", "stage.DAT", "stage1.DAT", "stage"}
            << QStringList{"stage", "stage.DAT", "stage1.DAT", "stageA.DAT"};
        // The 20-digit number comes before the 30-digit one by value, although neither fits a
        // 64-bit integer.
        QTest::newRow("numbers longer than any integer")
            << QStringList{"s123456789012345678901234567890.DAT", "s99999999999999999999.DAT"}
            << QStringList{"s99999999999999999999.DAT", "s123456789012345678901234567890.DAT"};
    }
    void naturalOrder() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        // std::sort needs a strict weak order; the loop below checks the part of it that a name is
        // never less than itself.
        std::sort(names.begin(), names.end(), NaturalLess);
        QCOMPARE(names, expected);
        // A strict order: no name before itself.
        for (const QString& n : names)
            QVERIFY(!NaturalLess(n, n));
    }

    // The stage files of a folder: .DAT in any case, regular files or links
    // to them, not hidden, in natural order.
    void stageFilesOfAFolder() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Of these, only the three stage names count. The dot-file, the other extensions, the set
        // file, the folder named folder.DAT and the dangling link stage5.DAT are left out, while
        // the link stage4.DAT to a regular file is kept.
        for (const char* name : {"stage10.DAT", "stage2.dat", "Stage1.Dat", ".hidden.DAT",
                                 "notes.txt", "stage3.DAT.bak", "dovrane-set.json"})
            QVERIFY(WriteFile(dir.filePath(QString::fromLatin1(name)), "x"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.DAT")));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("stage10.DAT")),
                            dir.filePath(QStringLiteral("stage4.DAT"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")),
                            dir.filePath(QStringLiteral("stage5.DAT"))));
        QCOMPARE(StageFileNames(dir.path()),
                 (QStringList{"Stage1.Dat", "stage2.dat", "stage4.DAT", "stage10.DAT"}));
        // The set file here holds "x", a syntax error, so the set is broken. Its stages are still
        // the folder's in natural order.
        const StageSet set = ReadStageSet(dir.path());
        QCOMPARE(set.stages, StageFileNames(dir.path()));
        QCOMPARE(set.setFile, dir.filePath(SetFileName)); // "x": a syntax error
        QVERIFY(set.Broken());
        // PathOf joins the folder with the stage's name.
        QCOMPARE(set.PathOf(QStringLiteral("stage2.dat")),
                 dir.filePath(QStringLiteral("stage2.dat")));
    }

    // "order" puts the files it names first, in its order; a name that is no
    // stage file of the folder is a warning; a name that is not a plain file
    // name is an error.
    void orderOfTheSet() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char* name : {"01.DAT", "02.DAT", "03.DAT", "10.DAT", "notes.txt"})
            QVERIFY(WriteFile(dir.filePath(QString::fromLatin1(name)), "x"));
        // 10.DAT and 02.DAT go first in that order, and the rest follow naturally: 01, 03. Missing
        // 07.DAT and non-stage notes.txt are skipped with warnings giving their index in "order".
        QVERIFY(WriteFile(dir.filePath(SetFileName),
                          R"({"order": ["10.DAT", "07.DAT", "02.DAT", "notes.txt"]})"));
        StageSet set = ReadStageSet(dir.path());
        QCOMPARE(set.stages, (QStringList{"10.DAT", "02.DAT", "01.DAT", "03.DAT"}));
        QCOMPARE(Texts(set.file),
                 (QStringList{"dovrane-set.json: warning: order[1]: '07.DAT' is not a stage file "
                              "of the folder",
                              "dovrane-set.json: warning: order[3]: 'notes.txt' is not a stage "
                              "file of the folder"}));
        // Warnings alone leave the set usable.
        QVERIFY(!set.Broken());

        QVERIFY(WriteFile(dir.filePath(SetFileName),
                          R"({"order": ["02.DAT", "../01.DAT", "sub/03.DAT", "..", "a\u0007.DAT",
                                        "", "02.DAT", 3]})"));
        set = ReadStageSet(dir.path());
        QVERIFY(set.Broken());
        QCOMPARE(Texts(set.file),
                 (QStringList{
                     "dovrane-set.json: error: order[1]: '../01.DAT' is not a plain file name: "
                     "it holds '/' or '..'",
                     "dovrane-set.json: error: order[2]: 'sub/03.DAT' is not a plain file name: "
                     "it holds '/' or '..'",
                     "dovrane-set.json: error: order[3]: '..' is not a plain file name: it holds "
                     "'/' or '..'",
                     "dovrane-set.json: error: order[4]: a file name holds no control character "
                     "(U+0007)",
                     "dovrane-set.json: error: order[5]: a file name is not empty",
                     "dovrane-set.json: error: order[6]: '02.DAT' is listed twice (order[0])",
                     "dovrane-set.json: error: order[7]: must be a file name, not 3"}));
        // A broken set still lists its stages, in natural order.
        QCOMPARE(set.stages, (QStringList{"01.DAT", "02.DAT", "03.DAT", "10.DAT"}));
    }

    void whatTheFileSays() {
        const SetFile file = ParseSetFile(R"({
            "$schema": "dovrane-set.schema.json",
            "rules": {"preset": "hard", "ballSpeed": 400, "paddleWidth": 50, "balls": "unlimited"},
            "targets": [
                {"stage": "05.DAT", "player": "casual", "medianSeconds": [120, 240],
                 "clearShare": [0.6, 1]},
                {"stage": "06.DAT", "player": "expert", "medianSeconds": [null, 90]}
            ],
            "rising": {"player": "casual", "tolerance": 0.1, "except": ["07.DAT"]},
            "editor": {"zoom": 2}
        })");
        // An unknown top-level key is only a warning; the same inside "rules" is an error (see
        // "unknown rule").
        QCOMPARE(Texts(file),
                 QStringList{"dovrane-set.json: warning: editor: unknown key, left alone"});
        QVERIFY(!file.Broken());
        QVERIFY(file.rules);
        // The preset's fields, each one given in place of its own.
        QCOMPARE(file.rules->Settings(), (GameSettings{400, 0.02, 1.5, 50, UnlimitedBalls}));
        QCOMPARE(file.targets.size(), std::size_t(2));
        const SetTarget& t = file.targets[0];
        QCOMPARE(t.stage, QStringLiteral("05.DAT"));
        QCOMPARE(t.player, std::string("casual"));
        QVERIFY(t.medianSeconds && t.medianSeconds->low == 120.0 && t.medianSeconds->high == 240.0);
        QVERIFY(t.clearShare && t.clearShare->low == 0.6 && t.clearShare->high == 1.0);
        // index keeps each target's position in the "targets" array, as used in messages such as
        // targets[1].
        QCOMPARE(file.targets[1].index, 1);
        // A null end reads as an empty optional: an open band end.
        QVERIFY(!file.targets[1].medianSeconds->low && file.targets[1].medianSeconds->high == 90.0);
        QVERIFY(!file.targets[1].clearShare);
        QVERIFY(file.rising);
        QCOMPARE(file.rising->player, std::string("casual"));
        QCOMPARE(file.rising->tolerance, 0.1);
        QCOMPARE(file.rising->except, QStringList{"07.DAT"});

        // Rules with fields alone take the rest from the normal preset.
        const SetFile own = ParseSetFile(R"({"rules": {"speedUpPercent": 3, "speedCap": 2}})");
        // speedUpPercent is held as a fraction (3 becomes 0.03). Ball speed 300, paddle width 60
        // and 3 balls come from the normal preset.
        QCOMPARE(own.rules->Settings(), (GameSettings{300, 0.03, 2, 60, 3}));
        QVERIFY(ParseSetFile("{}").diagnostics.empty());
    }

    void errorsSayWhereTheyAre_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char* name, const QByteArray& json, const QStringList& texts) {
            QTest::newRow(name) << json << texts;
        };
        const QString e = QStringLiteral("dovrane-set.json: error: ");
        // Syntax: the line and column (in characters) from Qt's parser.
        row("missing comma", "{\n  \"order\": [\"a.DAT\"]\n  \"rules\": {}\n}",
            {QStringLiteral("dovrane-set.json:3:4: error: unterminated object")});
        // Columns count characters: the four katakana take one column each, where UTF-8 would need
        // twelve bytes.
        row("after a Japanese name", "{\"order\": [\"ステージ.DAT\" \"b\"]}",
            {QStringLiteral("dovrane-set.json:1:24: error: missing value separator")});
        row("empty file", "", {QStringLiteral("dovrane-set.json:1:1: error: illegal value")});
        // A document that parses but is no object gets an error without line and column.
        row("not an object", "[1, 2]", {e + QStringLiteral("the file must hold one JSON object")});
        // Values: the path to the value, and what it must be.
        row("preset", R"({"rules": {"preset": "brutal"}})",
            {e + QStringLiteral("rules.preset: must be \"easy\", \"normal\" or \"hard\", not "
                                "\"brutal\"")});
        row("ball speed", R"({"rules": {"ballSpeed": 3001}})",
            {e + QStringLiteral("rules.ballSpeed: must be a speed in px/s from 30 to 3000, not "
                                "3001")});
        // A number given as text is refused, not converted; the message quotes the value as JSON.
        row("ball speed as text", R"({"rules": {"ballSpeed": "300"}})",
            {e + QStringLiteral("rules.ballSpeed: must be a speed in px/s from 30 to 3000, not "
                                "\"300\"")});
        row("balls", R"({"rules": {"balls": 2.5}})",
            {e + QStringLiteral("rules.balls: must be a whole number from 1 to 9 or "
                                "\"unlimited\", not 2.5")});
        // Rule keys are matched exactly, so "ballspeed" is unknown, and the message lists the keys
        // accepted.
        row("unknown rule", R"({"rules": {"ballspeed": 300}})",
            {e + QStringLiteral("rules.ballspeed: unknown key; rules takes preset, ballSpeed, "
                                "speedUpPercent, speedCap, paddleWidth, balls")});
        row("targets not an array", R"({"targets": {}})",
            {e + QStringLiteral("targets: must be an array of targets, not {}")});
        // Every problem of every target is reported, not only the first; the third target's band
        // is checked for low above high.
        row("band the wrong way round",
            R"({"targets": [{}, {}, {"stage": "a.DAT", "player": "casual", "medianSeconds": [240, 120]}]})",
            {e + QStringLiteral("targets[0]: has no \"stage\""),
             e + QStringLiteral("targets[0]: has no \"player\""),
             e + QStringLiteral("targets[0]: gives neither \"medianSeconds\" nor \"clearShare\""),
             e + QStringLiteral("targets[1]: has no \"stage\""),
             e + QStringLiteral("targets[1]: has no \"player\""),
             e + QStringLiteral("targets[1]: gives neither \"medianSeconds\" nor \"clearShare\""),
             e + QStringLiteral("targets[2].medianSeconds: the low end 240 is above the high end "
                                "120")});
        row("band of one end",
            R"({"targets": [{"stage": "a.DAT", "player": "casual", "clearShare": [0.5]}]})",
            {e + QStringLiteral("targets[0].clearShare: must be [low, high], two shares from 0 "
                                "to 1 or null for an open end, not [0.5]")});
        row("share above 1",
            R"({"targets": [{"stage": "a.DAT", "player": "casual", "clearShare": [0.5, 1.5]}]})",
            {e + QStringLiteral("targets[0].clearShare[1]: must be a share from 0 to 1, not 1.5")});
        row("negative time",
            R"({"targets": [{"stage": "a.DAT", "player": "casual", "medianSeconds": [-1, null]}]})",
            {e + QStringLiteral("targets[0].medianSeconds[0]: must be a time in seconds from 0 "
                                "to 10000000, not -1")});
        row("player",
            R"({"targets": [{"stage": "a.DAT", "player": "Casual", "clearShare": [0, 1]}]})",
            {e + QStringLiteral("targets[0].player: must be a player's key (1 to 32 lower-case "
                                "letters, digits and '-', starting with a letter), not "
                                "\"Casual\"")});
        row("unsafe stage",
            R"({"targets": [{"stage": "../a.DAT", "player": "casual", "clearShare": [0, 1]}]})",
            {e + QStringLiteral("targets[0].stage: '../a.DAT' is not a plain file name: it holds "
                                "'/' or '..'")});
        // Both problems of one object are listed, the missing key first.
        row("rising without a player", R"({"rising": {"tolerance": 2}})",
            {e + QStringLiteral("rising: has no \"player\""),
             e + QStringLiteral("rising.tolerance: must be a share from 0 to 1, not 2")});
        row("breather listed twice",
            R"({"rising": {"player": "casual", "except": ["a.DAT", "a.DAT"]}})",
            {e + QStringLiteral("rising.except[1]: 'a.DAT' is listed twice (rising.except[0])")});
        row("schema not text", R"({"$schema": 1})",
            {e + QStringLiteral("$schema: must be the schema's address, not 1")});
        // Only a warning: with the normal preset's cap of 1, as the message says, a speed-up alone
        // has no effect.
        row("a speed-up that the cap stops", R"({"rules": {"speedUpPercent": 2}})",
            {QStringLiteral("dovrane-set.json: warning: rules.speedUpPercent: the ball never "
                            "speeds up while the speed cap is 1: give speedCap too")});
        // The control character inside the key is printed as '?', so the raw character never
        // reaches the output.
        row("a control character in a key", "{\"a\\u001b[2Jb\": 1}",
            {QStringLiteral("dovrane-set.json: warning: a?[2Jb: unknown key, left alone")});
    }
    void errorsSayWhereTheyAre() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        const SetFile file = ParseSetFile(json);
        QCOMPARE(Texts(file), expected);
        // Broken must hold exactly when an error is expected; rows with warnings alone must leave
        // the file usable.
        const bool anyError = std::any_of(expected.begin(), expected.end(), [](const QString& t) {
            return t.contains(QLatin1String(": error: "));
        });
        QCOMPARE(file.Broken(), anyError);
    }

    // A set file is outside input: too large, not a file, a FIFO that no one
    // writes, or a flood of problems: an error, at once, and bounded.
    void hostileSetFiles() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(SetFileName);
        bool exists = true;
        // A missing set file is no problem: no diagnostics, and exists reports false.
        QVERIFY(ReadSetFile(path, &exists).diagnostics.empty());
        QVERIFY(!exists);

        // A folder in the set file's place exists but is refused with an error.
        QVERIFY(QDir(dir.path()).mkdir(SetFileName));
        SetFile file = ReadSetFile(path, &exists);
        QVERIFY(exists);
        QCOMPARE(Texts(file), QStringList{"dovrane-set.json: error: cannot be read: not a regular "
                                          "file"});
        QVERIFY(QDir(dir.path()).rmdir(SetFileName));

        // A FIFO with no writer is refused with the same message, instead of blocking on the read.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QCOMPARE(Texts(ReadSetFile(path)), QStringList{"dovrane-set.json: error: cannot be read: "
                                                       "not a regular file"});
        QVERIFY(QFile::remove(path));

        // MaxSetFileBytes spaces plus the wrapper exceed the limit that the message names, so the
        // file is refused unread.
        QByteArray large = "{\"order\": [" + QByteArray(MaxSetFileBytes, ' ') + "]}";
        QVERIFY(WriteFile(path, large));
        QCOMPARE(Texts(ReadSetFile(path)),
                 QStringList{"dovrane-set.json: error: larger than 1048576 bytes: not read"});

        // As many problems as fit: the first ones, and a last line for the rest.
        QByteArray many = "{\"order\": [";
        for (int i = 0; i < 100000; ++i)
            many += "1,";
        many += "1], \"rules\": 2}";
        QVERIFY(WriteFile(path, many));
        file = ReadSetFile(path);
        QCOMPARE(int(file.diagnostics.size()), MaxSetDiagnostics + 1);
        QCOMPARE(file.diagnostics.back().message, QStringLiteral("more problems, not shown"));
        QVERIFY(file.Broken());

        // Deep nesting is Qt's parser's error, not a crash.
        QVERIFY(
            WriteFile(path, "{\"x\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}"));
        file = ReadSetFile(path);
        QVERIFY(file.Broken());
        QCOMPARE(file.diagnostics.front().line, 1);
    }

    // Targets hold within their bands, a median beyond the limit counting as
    // the limit; each stage's median rises from the one before within the
    // tolerance, but for the breathers.
    void verdicts() {
        StageSet set;
        // The stages are set by hand, with no folder behind them; 09.DAT is not among them.
        set.stages = QStringList{"01.DAT", "02.DAT", "03.DAT", "04.DAT", "05.DAT"};
        set.file = ParseSetFile(R"({
            "targets": [
                {"stage": "01.DAT", "player": "casual", "medianSeconds": [60, 120]},
                {"stage": "02.DAT", "player": "casual", "clearShare": [0.5, null],
                 "medianSeconds": [null, 100]},
                {"stage": "05.DAT", "player": "casual", "medianSeconds": [7000, null]},
                {"stage": "09.DAT", "player": "casual", "medianSeconds": [0, 1]},
                {"stage": "03.DAT", "player": "expert", "medianSeconds": [0, 1]}
            ],
            "rising": {"player": "casual", "tolerance": 0.1, "except": ["04.DAT"]}
        })");
        QVERIFY(!set.Broken());
        // 01 takes 100 s, so 02 may fall to 100 × 0.9 = 90 s: 91 holds. 03's 80 s is under 91 ×
        // 0.9 = 81.9 and fails.
        std::map<QString, SimulationResult> casual{
            {"01.DAT", Figures(100, 1)},
            {"02.DAT", Figures(91, 0.5)}, // 9 % below: within the tolerance
            {"03.DAT", Figures(80, 0.9)}, // 12 % below
            {"04.DAT", Figures(10, 1)},   // a breather
            {"05.DAT", Figures(std::nullopt, 0.2)}};
        // The callback returns figures only for casual players on a stage in the map; null means
        // nothing was played.
        const SetVerdicts v = JudgeSet(set, [&](const QString& stage, const std::string& player) {
            const auto it = casual.find(stage);
            return player == "casual" && it != casual.end() ? &it->second : nullptr;
        });
        QCOMPARE(v.targets.size(), std::size_t(5));
        QVERIFY(v.targets[0].played && v.targets[0].Holds());
        QVERIFY(v.targets[1].medianHolds && v.targets[1].clearShareHolds);
        // Stage 05 has no median, so it is judged at the 7200 s limit and meets its low end of
        // 7000.
        QVERIFY(v.targets[2].Holds()); // beyond the limit counts as 7200
        QCOMPARE(v.targets[2].medianSeconds, 7200.0);
        QVERIFY(!v.targets[3].played); // no such stage
        QVERIFY(!v.targets[4].played); // no figures for the expert
        QCOMPARE(v.rising.size(), std::size_t(4));
        QCOMPARE(v.rising[0].stage, QStringLiteral("02.DAT"));
        QVERIFY(v.rising[0].Holds());
        QCOMPARE(v.rising[0].leastSeconds, 90.0);
        QVERIFY(!v.rising[1].Holds());
        QCOMPARE(v.rising[1].previous, QStringLiteral("02.DAT"));
        QVERIFY(v.rising[2].breather && v.rising[2].Holds());
        QVERIFY(v.rising[3].Holds());
        // Only rising[1] misses; unplayed targets do not count.
        QCOMPARE(v.Missed(), 1);

        casual["01.DAT"] = Figures(130, 1);
        casual["02.DAT"] = Figures(101, 0.4);
        const SetVerdicts w = JudgeSet(
            set, [&](const QString& stage, const std::string&) { return &casual.at(stage); });
        // 130 s is above 01's band of 60 to 120.
        QVERIFY(!w.targets[0].medianHolds);
        // 101 s is above 02's high end of 100, and 0.4 is below its low share of 0.5.
        QVERIFY(!w.targets[1].medianHolds && !w.targets[1].clearShareHolds);
        QVERIFY(!w.targets[4].Holds()); // the expert is asked now: 80 s is no 0 to 1
        QVERIFY(!w.rising[0].Holds());  // 101 below 117
        // Three targets (0, 1 and 4, each counted once though target 1 misses twice) and two
        // rising steps (02 under 117, 03 at 80 under 101 × 0.9 = 90.9).
        QCOMPARE(w.Missed(), 5);
    }
};

// The .moc include is needed for the Q_OBJECT class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestStageSet)
#include "test_stageset.moc"
