// dovrane-stage as a user runs it: what check reports for small stage files,
// format, export and render, and the exit status and message of every kind
// of bad argument, unreadable file and unwritable output.
#include "Brick.h"
#include "StageFile.h"
#include "StageRender.h"
#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sstream>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dovrane;
using namespace dovrane::test;

namespace {

// In the child: permission bits stop root as they stop a file's owner.
// Dropping the two capabilities from the bounding set keeps them from the
// program that the child then runs. Changes nothing for other users.
void WithoutDacOverride() {
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

QList<QByteArray> Lines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

BrickTable ReadText(const QByteArray& text) {
    std::istringstream in(text.toStdString());
    BrickTable table{};
    ReadStage(in, table);
    return table;
}

QByteArray Formatted(const BrickTable& table) {
    return QByteArray::fromStdString(FormatStage(table));
}

} // namespace

class TestDovraneStage : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    QString path(const QString& name) const { return dir->filePath(name); }
    QString file(const QString& name, const QByteArray& bytes) const {
        const QString p = path(name);
        if (!Write(p, bytes))
            qFatal("cannot write %s", qPrintable(p));
        return p;
    }

    // True when the tool, run without DAC override, is stopped by permission
    // bits; false when this machine cannot stage that.
    bool permissionsStop() {
        const QString probe = file(QStringLiteral("probe"), "x");
        ::chmod(QFile::encodeName(probe).constData(), 0);
        QProcess cat;
        cat.setChildProcessModifier(WithoutDacOverride);
        cat.start(QStringLiteral("cat"), {probe});
        cat.waitForFinished();
        QFile::remove(probe);
        return cat.exitStatus() == QProcess::NormalExit && cat.exitCode() != 0;
    }

  private slots:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void cleanup() {
        // Folders made read-only by a test must be writable to be removed.
        for (const QString& name : Entries(dir->path()))
            ::chmod(QFile::encodeName(path(name)).constData(), 0755);
        dir.reset();
    }

    // ------------------------------------------------------------ check

    void checkReports_data() {
        QTest::addColumn<QByteArray>("text");
        // "LINE:COLUMN: severity: " and a part of the message that names the field.
        QTest::addColumn<QStringList>("expected");

        const QByteArray clean =
            StageText({{0, Placed(0)}, {14, Placed(14, 30, 0x00123456)}, {479, Placed(479, 1, 0)}});
        QTest::newRow("the writer's form, bricks the editor places") << clean << QStringList{};
        QTest::newRow("LF line ends read the same")
            << QByteArray(clean).replace("\r\n", "\n") << QStringList{};
        QTest::newRow("blank lines after the last record carry nothing") << clean + "\r\n  \r\n"
                                                                         << QStringList{};
        QTest::newRow("a word in Hardness")
            << StageText({{14, "abc,16777215,10,30,60,10"}})
            << QStringList{"15:1: error: \"abc\" is not a decimal integer; Hardness of slot 14 "
                           "keeps its old value"};
        QTest::newRow("Hardness out of range")
            << StageText({{2, "300,255,10,30,60,0"}})
            << QStringList{"3:1: error: \"300\" is out of range for Hardness (0 to 255); "
                           "Hardness of slot 2"};
        QTest::newRow("a negative Width is not stored, the brick keeps width 0")
            << StageText({{1, "2,255,10,-30,30,0"}})
            << QStringList{"2:10: error: \"-30\" is out of range for Width",
                           "2:10: warning: "
                           "brick of slot 1 is 0 x 10 pixels"};
        QTest::newRow("an empty Color")
            << StageText({{1, "1,,10,30,30,0"}})
            << QStringList{"2:3: error: empty field; Color of slot 1 keeps its old value"};
        QTest::newRow("an X too long to look at")
            << StageText({{0, "1,255,10,30," + QByteArray(40, '0') + ",0"}})
            << QStringList{"1:13: error: field longer than 32 characters; X of slot 0"};
        QTest::newRow("the file ends inside a record")
            << QByteArray("0,0,0,0,0,0\r\n0,0,0,0,0,0\r\n1,2,10")
            << QStringList{"3:1: warning: brick of slot 2 (column 2, row 0) stands at (0, 0), not "
                           "at its cell's corner (60, 0)",
                           "3:1: warning: brick of slot 2 is 0 x 10 pixels",
                           "3:7: error: file ends inside record 3 after 3 of its 6 fields; "
                           "Width, X and Y of slot 2 keep their old value",
                           "3:7: warning: file ends after record 3 of 480; slots 3 to 479 stay "
                           "empty"};
        QTest::newRow("an empty file")
            << QByteArray() << QStringList{"1:1: warning: file holds no records"};
        QTest::newRow("a 481st record")
            << StageText() + Placed(0) + "\r\n"
            << QStringList{"481:1: error: record 481 is read into the hidden slot 480"};
        QTest::newRow("text after the 481st record")
            << StageText() + "0,0,0,0,0,0\r\n\r\n7"
            << QStringList{"481:1: error: record 481", "483:1: error: text after record 481"};
        QTest::newRow("a line of seven fields puts every later field out of place")
            << StageText({{20, Placed(20) + ",7"}})
            << QStringList{"21:25: error: record 22 starts here, not at the start of line 22",
                           "22:3: warning: brick of slot 21 is 0 x 0 pixels",
                           "22:7: warning: brick of slot 21 (column 9, row 1) stands at (0, 0), "
                           "not at its cell's corner (270, 10)",
                           "480:11: error: record 481 is read into the hidden slot 480",
                           "481:1: error: file ends inside record 481 after 1 of its 6 fields; "
                           "Color, Height, Width, X and Y of slot 480"};
        QTest::newRow("bricks the mouse could not have placed")
            << StageText({{0, Placed(0)},
                          {1, "2,255,10,30,20,0"},
                          {2, "31,255,10,30,60,0"},
                          {3, "2,255,12,20,90,0"}})
            << QStringList{"2:1: warning: brick of slot 1 overlaps the brick of slot 0",
                           "2:13: warning: brick of slot 1 (column 1, row 0) stands at (20, 0), "
                           "not at its cell's corner (30, 0)",
                           "3:1: warning: brick of slot 2 has hardness 31",
                           "4:7: warning: brick of slot 3 is 20 x 12 pixels"};
        QList<QPair<int, QByteArray>> row0;
        for (int k = 0; k < 9; ++k)
            row0.append({k, Placed(k)});
        row0.append({479, "2,255,255,255,0,0"});
        QTest::newRow("a brick over nine others names eight")
            << StageText(row0)
            << QStringList{"480:1: warning: brick of slot 479 overlaps the bricks of slots 0, 1, "
                           "2, 3, 4, 5, 6, 7 and 1 more",
                           "480:7: warning: brick of slot 479 is 255 x 255 pixels",
                           "480:15: warning: brick of slot 479 (column 11, row 39) stands at (0, "
                           "0), not at its cell's corner (330, 390)"};
        QTest::newRow("every record on one line")
            << Placed(0) + ',' + Placed(1)
            << QStringList{"1:22: error: record 2 starts here",
                           "1:43: warning: file ends after record 2 of 480; slots 2 to 479"};
    }

    void checkReports() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        const QString name = file(QStringLiteral("stage.DAT"), text);
        const ToolRun run =
            RunTool({QStringLiteral("check"), QStringLiteral("stage.DAT")}, dir->path());
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.status, expected.isEmpty() ? 0 : 1);
        const QList<QByteArray> lines = Lines(run.out);
        QCOMPARE(lines.size(), expected.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = QString::fromUtf8(lines[i]);
            const QString where = expected[i].section(u' ', 0, 1) + u' '; // "L:C: severity: "
            QVERIFY2(line.startsWith(QStringLiteral("stage.DAT:") + where), qPrintable(line));
            QVERIFY2(line.contains(expected[i].mid(where.size())), qPrintable(line));
        }
        QCOMPARE(Contents(name), text); // check changes nothing
    }

    void checkManyFilesKeepsArgumentOrder() {
        QStringList args{QStringLiteral("check")};
        QByteArray expected;
        for (int i = 0; i < 40; ++i) {
            const QString name = QStringLiteral("s%1.DAT").arg(i);
            file(name, StageText({{i, "x,0,0,0,0,0"}}));
            args << name;
            expected += name.toUtf8() + ':' + QByteArray::number(i + 1) +
                        ":1: error: \"x\" is not a decimal integer; Hardness of slot " +
                        QByteArray::number(i) + " keeps its old value\n";
        }
        const ToolRun run = RunTool(args, dir->path());
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, expected);
    }

    void checkJson() {
        file(QStringLiteral("a.DAT"), StageText({{0, Placed(0)}, {1, "2,255,10,30,20,0"}}));
        file(QStringLiteral("b.DAT"), StageText());
        const ToolRun run =
            RunTool({QStringLiteral("check"), QStringLiteral("--json"), QStringLiteral("a.DAT"),
                     QStringLiteral("b.DAT"), QStringLiteral("gone.DAT")},
                    dir->path());
        QCOMPARE(run.status, 2);
        QCOMPARE(run.err, QByteArray("dovrane-stage: gone.DAT: No such file or directory\n"));
        const QList<QByteArray> lines = Lines(run.out);
        QCOMPARE(lines.size(), 3);
        QJsonParseError error;
        const QJsonObject a = QJsonDocument::fromJson(lines[0], &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(a.value(QStringLiteral("file")).toString(), QStringLiteral("a.DAT"));
        const QJsonArray diagnostics = a.value(QStringLiteral("diagnostics")).toArray();
        QCOMPARE(diagnostics.size(), 2);
        const QJsonObject overlap = diagnostics[0].toObject();
        QCOMPARE(overlap.value(QStringLiteral("line")).toInt(), 2);
        QCOMPARE(overlap.value(QStringLiteral("column")).toInt(), 1);
        QCOMPARE(overlap.value(QStringLiteral("severity")).toString(), QStringLiteral("warning"));
        QCOMPARE(overlap.value(QStringLiteral("kind")).toString(), QStringLiteral("design"));
        QCOMPARE(overlap.value(QStringLiteral("slot")).toInt(), 1);
        QCOMPARE(overlap.value(QStringLiteral("overlaps")).toArray(), QJsonArray{0});
        QCOMPARE(diagnostics[1].toObject().value(QStringLiteral("field")).toString(),
                 QStringLiteral("X"));
        QCOMPARE(QJsonDocument::fromJson(lines[1]).object(),
                 (QJsonObject{{QStringLiteral("file"), QStringLiteral("b.DAT")},
                              {QStringLiteral("diagnostics"), QJsonArray{}}}));
        QCOMPARE(
            QJsonDocument::fromJson(lines[2]).object(),
            (QJsonObject{{QStringLiteral("file"), QStringLiteral("gone.DAT")},
                         {QStringLiteral("error"), QStringLiteral("No such file or directory")}}));
    }

    // ------------------------------------------------------------ format

    void formatWritesTheWritersFormOnceAndForAll() {
        // LF line ends, spaces, leading zeros, an empty field, a short file:
        // text the writer never makes, none of it lost by reading.
        const QByteArray loose = " 2 , 255,010,30,0,0\n1,,10,30,30,0\n\n";
        const QString name = file(QStringLiteral("loose.DAT"), loose);
        const QString canonical = file(QStringLiteral("canonical.DAT"), StageText());

        ToolRun run =
            RunTool({QStringLiteral("format"), QStringLiteral("--check"), name, canonical});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QFile::encodeName(name) + '\n');
        QCOMPARE(Contents(name), loose);

        run = RunTool({QStringLiteral("format"), name, canonical});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        const QByteArray formatted = Contents(name);
        QCOMPARE(formatted, Formatted(ReadText(loose)));
        QVERIFY(formatted.startsWith("2,255,10,30,0,0\r\n1,0,10,30,30,0\r\n0,0,0,0,0,0\r\n"));

        // Formatting again changes nothing, not even the file's time.
        const QDateTime written = QFileInfo(name).lastModified();
        QTest::qWait(20);
        run = RunTool({QStringLiteral("format"), QStringLiteral("--check"), name});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray());
        run = RunTool({QStringLiteral("format"), name});
        QCOMPARE(run.status, 0);
        QCOMPARE(Contents(name), formatted);
        QCOMPARE(QFileInfo(name).lastModified(), written);
        QCOMPARE(Entries(dir->path()),
                 (QStringList{QStringLiteral("canonical.DAT"), QStringLiteral("loose.DAT")}));

        // What check said of the file before, it says of the bricks after,
        // and nothing about reading.
        run = RunTool({QStringLiteral("check"), name});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray());
    }

    void formatRefusesAFileWhoseReadingDropsText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a word") << StageText({{6, "2,red,10,30,180,0"}})
                                << QStringLiteral(":7:3: reading drops text: \"red\" is not");
        QTest::newRow("a 481st record") << StageText() + "0,0,0,0,0,0\r\n"
                                        << QStringLiteral(":481:1: reading drops text: "
                                                          "record 481");
        QTest::newRow("text after the 481st record")
            << StageText() + "\r\n\r\n\r\n\r\n\r\n\r\n#"
            << QStringLiteral(":487:1: reading drops text: text after record 481");
    }

    void formatRefusesAFileWhoseReadingDropsText() {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        const QString name = file(QStringLiteral("lossy.DAT"), text);
        ToolRun run = RunTool({QStringLiteral("format"), name});
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        QVERIFY2(run.err.startsWith("dovrane-stage: " + QFile::encodeName(name) + reason.toUtf8()),
                 run.err.constData());
        QVERIFY(run.err.endsWith("(file left as it is)\n"));
        QCOMPARE(Contents(name), text);
        QCOMPARE(Entries(dir->path()), QStringList{QStringLiteral("lossy.DAT")});

        run = RunTool({QStringLiteral("format"), QStringLiteral("--check"), name});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QFile::encodeName(name) + '\n');
        QVERIFY2(run.err.contains(reason.toUtf8()), run.err.constData());
        QCOMPARE(Contents(name), text);
    }

    // ------------------------------------------------------------ export

    void exportPrintsTheBricks() {
        QByteArray text = StageText({{0, Record(2, 0x00563412, 10, 30, 0, 0)},
                                     {13, Record(30, -1, 7, 40, -5, 12)},
                                     {20, Record(0, 255, 10, 30, 240, 10)}});
        text += Record(4, 0x00FF00, 10, 30, 100, 100) + "\r\n"; // slot 480
        file(QStringLiteral("a,\"b\".DAT"), text);

        ToolRun run = RunTool({QStringLiteral("export"), QStringLiteral("--format"),
                               QStringLiteral("csv"), QStringLiteral("a,\"b\".DAT")},
                              dir->path());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray("file,slot,column,row,hardness,color,x,y,width,height\n"
                                     "\"a,\"\"b\"\".DAT\",0,0,0,2,#123456,0,0,30,10\n"
                                     "\"a,\"\"b\"\".DAT\",13,1,1,30,#FFFFFF,-5,12,40,7\n"
                                     "\"a,\"\"b\"\".DAT\",480,,,4,#00FF00,100,100,30,10\n"));

        run = RunTool({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("json"),
                       QStringLiteral("a,\"b\".DAT")},
                      dir->path());
        QCOMPARE(run.status, 0);
        QCOMPARE(Lines(run.out).size(), 1);
        const QJsonObject o = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(o.value(QStringLiteral("file")).toString(), QStringLiteral("a,\"b\".DAT"));
        const QJsonArray bricks = o.value(QStringLiteral("bricks")).toArray();
        QCOMPARE(bricks.size(), 3);
        QCOMPARE(bricks[1].toObject(),
                 (QJsonObject{{QStringLiteral("slot"), 13},
                              {QStringLiteral("column"), 1},
                              {QStringLiteral("row"), 1},
                              {QStringLiteral("hardness"), 30},
                              {QStringLiteral("color"), QStringLiteral("#FFFFFF")},
                              {QStringLiteral("x"), -5},
                              {QStringLiteral("y"), 12},
                              {QStringLiteral("width"), 40},
                              {QStringLiteral("height"), 7}}));
        QVERIFY(bricks[2].toObject().value(QStringLiteral("column")).isNull());
        QVERIFY(bricks[2].toObject().value(QStringLiteral("row")).isNull());
    }

    // ------------------------------------------------------------ render

    void renderWritesTheStagesPicture() {
        const QByteArray text =
            StageText({{0, Placed(0, 3, 0x0000FF)}, {25, Record(5, 0x00FF00, 10, 30, 350, 395)}});
        const QString name = file(QStringLiteral("s.DAT"), text);
        ToolRun run = RunTool({QStringLiteral("render"), name, QStringLiteral("-o"),
                               path(QStringLiteral("one.png")), QStringLiteral("--grid")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        RenderOptions grid;
        grid.grid = true;
        const QImage expected = RenderStage(ReadText(text), grid);
        const QImage one(path(QStringLiteral("one.png")), "PNG");
        QCOMPARE(one.convertToFormat(QImage::Format_RGB32), expected);

        run = RunTool({QStringLiteral("render"), name, QStringLiteral("-o"),
                       path(QStringLiteral("three.png")), QStringLiteral("--grid"),
                       QStringLiteral("--scale"), QStringLiteral("3")});
        QCOMPARE(run.status, 0);
        const QImage three(path(QStringLiteral("three.png")), "PNG");
        QCOMPARE(three.size(), QSize(3 * 361, 3 * 401));
        for (int y = 0; y < three.height(); ++y)
            for (int x = 0; x < three.width(); ++x)
                if (three.pixel(x, y) != expected.pixel(x / 3, y / 3))
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
    }

    void renderNamesOnePngPerFileInAFolder() {
        QDir(dir->path()).mkpath(QStringLiteral("in/a"));
        QDir(dir->path()).mkpath(QStringLiteral("in/b"));
        QDir(dir->path()).mkpath(QStringLiteral("out"));
        file(QStringLiteral("in/a/stage01.DAT"), StageText({{0, Placed(0)}}));
        file(QStringLiteral("in/a/x.y.DAT"), StageText({{1, Placed(1)}}));
        file(QStringLiteral("in/b/stage01.dat"), StageText({{2, Placed(2)}}));
        file(QStringLiteral("in/a/.hidden"), StageText({{3, Placed(3)}}));

        ToolRun run = RunTool({QStringLiteral("render"), QStringLiteral("in/a/stage01.DAT"),
                               QStringLiteral("in/a/x.y.DAT"), QStringLiteral("in/a/.hidden"),
                               QStringLiteral("-o"), QStringLiteral("out")},
                              dir->path());
        QCOMPARE(run.status, 0);
        QCOMPARE(Entries(path(QStringLiteral("out"))),
                 (QStringList{QStringLiteral(".hidden.png"), QStringLiteral("stage01.png"),
                              QStringLiteral("x.y.png")}));
        QCOMPARE(QImage(path(QStringLiteral("out/x.y.png"))).convertToFormat(QImage::Format_RGB32),
                 RenderStage(ReadText(StageText({{1, Placed(1)}}))));

        // Two stages that would give one name: nothing is written at all.
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir(dir->path()).mkpath(QStringLiteral("out"));
        run = RunTool({QStringLiteral("render"), QStringLiteral("in/a/x.y.DAT"),
                       QStringLiteral("in/a/stage01.DAT"), QStringLiteral("in/b/stage01.dat"),
                       QStringLiteral("-o"), QStringLiteral("out")},
                      dir->path());
        QCOMPARE(run.status, 2);
        QCOMPARE(Lines(run.err).value(0),
                 QByteArray("dovrane-stage render: 'in/a/stage01.DAT' and 'in/b/stage01.dat' "
                            "would both be written to 'out/stage01.png'"));
        QCOMPARE(Entries(path(QStringLiteral("out"))), QStringList());

        // Nor is a picture written over a stage file.
        const QByteArray stage = Contents(path(QStringLiteral("in/a/x.y.DAT")));
        run = RunTool({QStringLiteral("render"), QStringLiteral("in/a/x.y.DAT"),
                       QStringLiteral("-o"), QStringLiteral("in/a/x.y.DAT")},
                      dir->path());
        QCOMPARE(run.status, 2);
        QVERIFY(run.err.contains("'in/a/x.y.DAT' would be overwritten by a picture"));
        QCOMPARE(Contents(path(QStringLiteral("in/a/x.y.DAT"))), stage);
    }

    // ------------------------------------------------------------ simulate

    // Auto play on a small stage: the figures, and the same figures for the
    // same seed, run after run; another seed plays other games.
    void simulateGivesTheSameFiguresForTheSameSeed() {
        const QString three = file(
            QStringLiteral("three.DAT"),
            StageText({{0, Placed(0, 1)}, {5, Placed(5, 2)}, {11, Placed(11, 1, 0x000000FF)}}));
        const QString empty = file(QStringLiteral("empty.DAT"), StageText());
        const QStringList args{QStringLiteral("simulate"),
                               QStringLiteral("--runs"),
                               QStringLiteral("12"),
                               QStringLiteral("--json"),
                               three,
                               empty};
        const ToolRun first = RunTool(args, dir->path());
        QCOMPARE(first.status, 0);
        QCOMPARE(first.err, QByteArray());
        const QList<QByteArray> lines = Lines(first.out);
        QCOMPARE(lines.size(), 2);
        const QJsonObject a = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(a.value(QStringLiteral("file")).toString(), three);
        QCOMPARE(a.value(QStringLiteral("runs")).toInt(), 12);
        QCOMPARE(a.value(QStringLiteral("bricks")).toInt(), 3);
        QCOMPARE(a.value(QStringLiteral("totalHardness")).toInt(), 4);
        QCOMPARE(a.value(QStringLiteral("clearedRuns")).toInt(), 12); // three bricks, ten minutes
        QCOMPARE(a.value(QStringLiteral("medianHits")).toDouble(), 4.0);
        const double median = a.value(QStringLiteral("medianClearSeconds")).toDouble();
        const double p90 = a.value(QStringLiteral("p90ClearSeconds")).toDouble();
        QVERIFY(median > 0 && p90 >= median);
        const QJsonObject b = QJsonDocument::fromJson(lines[1]).object();
        QCOMPARE(b.value(QStringLiteral("bricks")).toInt(), 0); // nothing to play: nothing cleared
        QCOMPARE(b.value(QStringLiteral("clearedShare")).toDouble(), 0.0);

        const ToolRun again = RunTool(args, dir->path());
        QCOMPARE(again.out, first.out);
        QStringList otherSeed = args;
        otherSeed << QStringLiteral("--seed") << QStringLiteral("18446744073709551615");
        const ToolRun other = RunTool(otherSeed, dir->path());
        QCOMPARE(other.status, 0);
        QVERIFY(Lines(other.out)[0] != lines[0]);

        const ToolRun text = RunTool({QStringLiteral("simulate"), QStringLiteral("--runs"),
                                      QStringLiteral("12"), QStringLiteral("three.DAT")},
                                     dir->path());
        QCOMPARE(text.status, 0);
        QVERIFY2(text.out.startsWith("three.DAT: 12 runs in auto play, seed 0, time limit "
                                     "10:00.0\n  cleared: 12 of 12 (100.0%)\n  time to clear: "
                                     "median "),
                 text.out.constData());
        QVERIFY(text.out.contains("  total hardness: 4 in 3 bricks\n"));
    }

    // ------------------------------------------------------------ failures

    void badArguments_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QString s = QStringLiteral("s.DAT");
        const QString o = QStringLiteral("-o");
        QTest::newRow("no command") << QStringList{} << QStringLiteral("dovrane-stage: no command");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("lint"), s}
                                         << QStringLiteral("dovrane-stage: unknown command 'lint'");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("check"), QStringLiteral("--fix"), s}
            << QStringLiteral("dovrane-stage check: Unknown option");
        QTest::newRow("no files") << QStringList{QStringLiteral("check"), QStringLiteral("--json")}
                                  << QStringLiteral("dovrane-stage check: no stage file given");
        QTest::newRow("render without -o")
            << QStringList{QStringLiteral("render"), s}
            << QStringLiteral("dovrane-stage render: -o OUT is needed");
        QTest::newRow("-o without a value")
            << QStringList{QStringLiteral("render"), s, o}
            << QStringLiteral("dovrane-stage render: Missing value");
        for (const char* scale : {"0", "9", "two", "1.5"})
            QTest::addRow("--scale %s", scale)
                << QStringList{QStringLiteral("render"),
                               s,
                               o,
                               QStringLiteral("x.png"),
                               QStringLiteral("--scale"),
                               QLatin1String(scale)}
                << QStringLiteral("dovrane-stage render: --scale takes a whole number from 1 to "
                                  "8, not '%1'")
                       .arg(QLatin1String(scale));
        QTest::newRow("several files, -o not a folder")
            << QStringList{QStringLiteral("render"), s, s, o, QStringLiteral("x.png")}
            << QStringLiteral("dovrane-stage render: with several files, -o must name an "
                              "existing folder: 'x.png'");
        QTest::newRow("export without --format")
            << QStringList{QStringLiteral("export"), s}
            << QStringLiteral("dovrane-stage export: --format json or --format csv is needed");
        for (const char* runs : {"0", "-3", "1000001", "many"})
            QTest::addRow("simulate --runs %s", runs)
                << QStringList{QStringLiteral("simulate"), QStringLiteral("--runs"),
                               QLatin1String(runs), s}
                << QStringLiteral("dovrane-stage simulate: --runs takes a whole number");
        QTest::newRow("simulate --seed -1")
            << QStringList{QStringLiteral("simulate"), QStringLiteral("--seed"),
                           QStringLiteral("-1"), s}
            << QStringLiteral("dovrane-stage simulate: --seed takes a whole number");
        QTest::newRow("simulate --time-limit 0")
            << QStringList{QStringLiteral("simulate"), QStringLiteral("--time-limit"),
                           QStringLiteral("0"), s}
            << QStringLiteral("dovrane-stage simulate: --time-limit takes seconds");
        QTest::newRow("export --format xml")
            << QStringList{QStringLiteral("export"), QStringLiteral("--format"),
                           QStringLiteral("xml"), s}
            << QStringLiteral("dovrane-stage export: unknown format 'xml'");
    }

    void badArguments() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        file(QStringLiteral("s.DAT"), StageText());
        const ToolRun run = RunTool(args, dir->path());
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        const QList<QByteArray> lines = Lines(run.err);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(message.toUtf8()), lines[0].constData());
        QVERIFY(lines[1].startsWith("Try 'dovrane-stage"));
        QCOMPARE(Entries(dir->path()), QStringList{QStringLiteral("s.DAT")});
    }

    void helpAndVersion() {
        ToolRun run = RunTool({QStringLiteral("--version")});
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.startsWith("dovrane-stage "));
        for (const QString& command :
             {QStringLiteral("check"), QStringLiteral("render"), QStringLiteral("format"),
              QStringLiteral("export"), QStringLiteral("simulate")}) {
            run = RunTool({command, QStringLiteral("--help")});
            QCOMPARE(run.status, 0);
            QVERIFY2(run.out.startsWith("Usage: dovrane-stage " + command.toUtf8() +
                                        " [options] FILE..."),
                     run.out.constData());
        }
        run = RunTool({QStringLiteral("--help")});
        QCOMPARE(run.status, 0);
        for (const char* command : {"check", "render", "format", "export", "simulate"})
            QVERIFY(run.out.contains(command));
    }

    void filesThatCannotBeRead_data() {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("check") << QStringList{QStringLiteral("check")};
        QTest::newRow("check --json")
            << QStringList{QStringLiteral("check"), QStringLiteral("--json")};
        QTest::newRow("format") << QStringList{QStringLiteral("format")};
        QTest::newRow("format --check")
            << QStringList{QStringLiteral("format"), QStringLiteral("--check")};
        QTest::newRow("export") << QStringList{QStringLiteral("export"), QStringLiteral("--format"),
                                               QStringLiteral("csv")};
        QTest::newRow("render") << QStringList{QStringLiteral("render"), QStringLiteral("-o"),
                                               QStringLiteral("out")};
        QTest::newRow("simulate") << QStringList{QStringLiteral("simulate"),
                                                 QStringLiteral("--runs"), QStringLiteral("2")};
    }

    void filesThatCannotBeRead() {
        QFETCH(QStringList, command);
        QDir(dir->path()).mkpath(QStringLiteral("out"));
        QDir(dir->path()).mkpath(QStringLiteral("folder.DAT"));
        QVERIFY(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo.DAT"))).constData(), 0600) ==
                0);
        const QString locked = file(QStringLiteral("locked.DAT"), StageText());
        ::chmod(QFile::encodeName(locked).constData(), 0);
        file(QStringLiteral("good.DAT"), StageText({{0, Placed(0)}}));
        const bool lockedStops = permissionsStop();

        QStringList args = command;
        args << QStringLiteral("missing.DAT") << QStringLiteral("folder.DAT")
             << QStringLiteral("fifo.DAT") << QStringLiteral("good.DAT")
             << QStringLiteral("locked.DAT");
        const ToolRun run = RunTool(args, dir->path(), WithoutDacOverride);
        QCOMPARE(run.status, 2);
        QList<QByteArray> expected{"dovrane-stage: missing.DAT: No such file or directory",
                                   "dovrane-stage: folder.DAT: Is a directory",
                                   "dovrane-stage: fifo.DAT: Not a regular file"};
        if (lockedStops)
            expected << "dovrane-stage: locked.DAT: Permission denied";
        else
            qWarning("permission bits stop nothing here: locked.DAT is left out");
        QCOMPARE(Lines(run.err).mid(0, expected.size()), expected);
        QCOMPARE(Lines(run.err).size(), expected.size());
        // The file that could be read was done all the same.
        if (command.first() == QLatin1String("render"))
            QVERIFY(Entries(path(QStringLiteral("out"))).contains(QStringLiteral("good.png")));
        if (command.first() == QLatin1String("export"))
            QVERIFY(run.out.contains("good.DAT,0,0,0,2,#FFFFFF,0,0,30,10"));
    }

    void aFullStandardOutputIsAFailure() {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        file(QStringLiteral("s.DAT"), StageText({{0, Placed(0, 31)}}));
        for (const QStringList& args :
             {QStringList{QStringLiteral("check"), QStringLiteral("s.DAT")},
              QStringList{QStringLiteral("export"), QStringLiteral("--format"),
                          QStringLiteral("json"), QStringLiteral("s.DAT")}}) {
            const ToolRun run = RunTool(args, dir->path(), {}, QStringLiteral("/dev/full"));
            QCOMPARE(run.status, 2);
            QCOMPARE(run.err, QByteArray("dovrane-stage: cannot write the standard output: No "
                                         "space left on device\n"));
        }
    }

    void outputsThatCannotBeWritten() {
        const QByteArray loose = "1,255,10,30,0,0\n";
        file(QStringLiteral("s.DAT"), loose);
        QDir(dir->path()).mkpath(QStringLiteral("ro"));
        file(QStringLiteral("ro/old.png"), "old picture");
        file(QStringLiteral("ro/loose.DAT"), loose);
        ::chmod(QFile::encodeName(path(QStringLiteral("ro"))).constData(), 0555);

        // A path through a file fails for everyone.
        ToolRun run = RunTool({QStringLiteral("render"), QStringLiteral("s.DAT"),
                               QStringLiteral("-o"), QStringLiteral("s.DAT/x.png")},
                              dir->path());
        QCOMPARE(run.status, 2);
        QCOMPARE(run.err, QByteArray("dovrane-stage: cannot write s.DAT/x.png: Not a directory\n"));

        if (!permissionsStop())
            QSKIP("permission bits stop nothing here");
        run = RunTool({QStringLiteral("render"), QStringLiteral("s.DAT"), QStringLiteral("-o"),
                       QStringLiteral("ro/old.png")},
                      dir->path(), WithoutDacOverride);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.startsWith("dovrane-stage: cannot write ro/old.png: "),
                 run.err.constData());
        QCOMPARE(Lines(run.err).size(), 1);
        QCOMPARE(Contents(path(QStringLiteral("ro/old.png"))), QByteArray("old picture"));

        run = RunTool({QStringLiteral("format"), QStringLiteral("ro/loose.DAT")}, dir->path(),
                      WithoutDacOverride);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.err,
                 QByteArray("dovrane-stage: cannot write ro/loose.DAT: Permission denied\n"));
        QCOMPARE(Contents(path(QStringLiteral("ro/loose.DAT"))), loose);
        QCOMPARE(Entries(path(QStringLiteral("ro"))),
                 (QStringList{QStringLiteral("loose.DAT"), QStringLiteral("old.png")}));
    }
};

QTEST_GUILESS_MAIN(TestDovraneStage)
#include "test_dovrane_stage.moc"
