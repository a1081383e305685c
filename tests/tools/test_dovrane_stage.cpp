// dovrane-stage as a user runs it: what check reports for small stage files,
// format, export, render and simulate, what each does with files that are
// lossy or not stages, with outputs that are not regular files, full disks
// and pipes, and the exit status and message of every kind of bad argument,
// unreadable file and unwritable output.
#include "Brick.h"
#include "Commands.h"
#include "PlayerRegistry.h"
#include "StageFile.h"
#include "StageRender.h"
#include "ToolRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace dovrane;
using namespace dovrane::test;
using dovrane::stage::CsvHeader;
using dovrane::stage::StandardStream;

namespace {

// In the child: permission bits stop root as they stop a file's owner.
// Dropping the two capabilities from the bounding set keeps them from the
// program that the child then runs. Changes nothing for other users.
void WithoutDacOverride() {
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
}

// Returns the whole file, or the marker text "<unreadable>" when it cannot be opened, so comparing
// it with expected bytes fails and shows the marker instead of passing as an empty file.
QByteArray Contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// True only when the open succeeds and a single write call takes every byte. Truncate drops what a
// longer earlier file held, so a rewrite never leaves an old tail behind.
bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Names in the folder, hidden ones included and "." and ".." left out, sorted by name. Tests
// compare the full listing, so a stray temporary file or an unexpected output makes the comparison
// fail.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// Splits on LF only, so a CR before it stays in the line. A final LF would leave an empty last
// piece, which is dropped: "a\nb\n" gives two lines. Empty text gives no lines.
QList<QByteArray> Lines(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Reads the bytes with the library's own ReadStage into a zero-initialised table. Tests use it to
// work out what the tool should print or draw without relying on the tool's own output.
BrickTable ReadText(const QByteArray& text) {
    std::istringstream in(text.toStdString());
    BrickTable table{};
    ReadStage(in, table);
    return table;
}

// FormatStage's text for a table, as bytes: what format is expected to write for the text that was
// read.
QByteArray Formatted(const BrickTable& table) {
    return QByteArray::fromStdString(FormatStage(table));
}

// The picture of a stage as PNG bytes.
QByteArray PngOf(const QByteArray& text) {
    // The PNG is written into an in-memory buffer, so no file appears in the test folder. Entries
    // listings elsewhere depend on that.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    RenderStage(ReadText(text)).save(&buffer, "PNG");
    return png;
}

// True when the bytes are a PNG of the stage's picture.
bool ShowsStage(const QByteArray& png, const QByteArray& text) {
    // The decoded picture is converted to Format_RGB32 before the comparison because a PNG may
    // decode to another pixel format. Bytes that are not a PNG decode to a null image, which does
    // not equal a rendered stage, so the result is false.
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32) ==
           RenderStage(ReadText(text));
}

// In the child: writes past `bytes` bytes into any file fail.
std::function<void()> FileSizeLimit(rlim_t bytes) {
    // The lambda keeps the byte count and runs in the child through RunTool's childSetup, so only
    // the tool gets the limit. The soft and hard limits are equal, so the child cannot raise its
    // own limit again.
    return [bytes] {
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
}

// Fills the file system under folder with one file until no byte more fits.
void Fill(const QString& folder) {
    // Everything is written into a single file named "filler" in the folder, so it counts in the
    // folder's listing.
    QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly))
        qFatal("cannot fill %s", qPrintable(folder));
    // Blocks of 1 KiB first. flush() is needed each time because QFile buffers writes, and without
    // it write() would keep succeeding into memory after the disk was full.
    const QByteArray block(1024, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // Then single bytes, up to 1024 of them, take whatever was left after the last block that
    // failed, so that no more bytes fit.
    for (int i = 0; i < 1024 && filler.write("x", 1) == 1 && filler.flush(); ++i) {
    }
}

// What render's -o (or format's file) is in outputTargets.
enum Target {
    // The output points at a named pipe that the test holds open for reading.
    Fifo,
    // A character device made by the test in its folder. The check afterwards is that it is still
    // a character device.
    Device,
    // The output is StandardStream, so the picture has to arrive on the tool's standard output.
    StandardOutput,
    // Nothing exists at the output path before the run.
    NewFile,
    // A PNG of the empty stage already stands at the output path. It is expected to be replaced.
    OldPng,
    // A stage text stands at the output path but is not one of the inputs. render refuses to
    // replace it unless --overwrite is given.
    Stage,
    // render runs under a file size limit of 1024 bytes.
    SizeLimit,
    // render writes into a 16 KiB tmpfs that has been filled.
    FullDisk,
    // format rewrites a stage under the 1024-byte limit, which its formatted text exceeds.
    FormatSizeLimit,
    // format rewrites a stage on the filled tmpfs.
    FormatFullDisk
};

} // namespace

// Each private slot is a test. QTest calls init() before and cleanup() after every test, and for
// every row of a _data table, so each row gets a fresh temporary folder and an empty list of
// mounts.
class TestDovraneStage : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QStringList mounts; // mounted by smallDisk(), taken down by cleanup()

    // Turns a name relative to this test's folder into a full path. The tool itself is mostly run
    // with that folder as its working directory and given relative names.
    QString path(const QString& name) const { return dir->filePath(name); }
    // Writes the file and returns its full path. A write that fails stops the whole run through
    // qFatal, because later checks would make no sense without the file.
    QString file(const QString& name, const QByteArray& bytes) const {
        const QString p = path(name);
        if (!Write(p, bytes))
            qFatal("cannot write %s", qPrintable(p));
        return p;
    }

    // True when the tool, run without DAC override, is stopped by permission
    // bits; false when this machine cannot stage that.
    bool permissionsStop() {
        // The probe gets mode 0, and cat tries to read it with the same two capabilities dropped
        // as the tool will later lose.
        const QString probe = file(QStringLiteral("probe"), "x");
        ::chmod(QFile::encodeName(probe).constData(), 0);
        QProcess cat;
        cat.setChildProcessModifier(WithoutDacOverride);
        cat.start(QStringLiteral("cat"), {probe});
        cat.waitForFinished();
        // The probe is removed before returning, so folder listings that the test compares later
        // do not include it.
        QFile::remove(probe);
        // A crash or a zero exit both give false. Only a normal exit with a nonzero code proves
        // that permission bits stopped the read, which is what the checks on a locked file need.
        return cat.exitStatus() == QProcess::NormalExit && cat.exitCode() != 0;
    }

  private slots:
    // Runs before every test and every data row. A folder that cannot be made ends that test here,
    // before anything is written.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    // A tmpfs of 16 KiB at folder `name`, mounted in a mount namespace of
    // this process's own so that nobody else sees it; empty where the machine
    // does not allow it.
    QString smallDisk(const QString& name) {
        // Computed once per process. The first call moves the whole test process into a new mount
        // namespace, and making "/" recursively private keeps later mounts from reaching the
        // parent namespace. Without the needed privilege unshare fails and the flag stays false
        // for every later call.
        static const bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const QString folder = path(name);
        // The mount point has to exist before mount(), so the folder is made even when the mount
        // then fails.
        QDir(dir->path()).mkpath(name);
        // "size=16k" caps the tmpfs at 16 KiB, so Fill() needs only a few writes to reach a full
        // disk.
        if (!ownNamespace ||
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=16k") != 0)
            return {};
        // Recorded so that cleanup() can unmount it before the temporary folder is removed.
        mounts << folder;
        return folder;
    }

    // Runs after every test and data row, including ones that failed.
    void cleanup() {
        // MNT_DETACH takes the tmpfs down even if something still holds a file in it. Unmounting
        // first means the removal of the folder below does not have to go into the tmpfs.
        for (const QString& folder : std::as_const(mounts))
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
        // Emptied so the next test does not unmount the same paths again.
        mounts.clear();
        // Folders made read-only by a test must be writable to be removed.
        for (const QString& name : Entries(dir->path()))
            ::chmod(QFile::encodeName(path(name)).constData(), 0755);
        // Resetting the pointer destroys the QTemporaryDir, which removes the folder and
        // everything in it.
        dir.reset();
    }

    // ------------------------------------------------------------ check

    void checkReports_data() {
        // The stage text given to check.
        QTest::addColumn<QByteArray>("text");
        // "LINE:COLUMN: severity: " and a part of the message that names the field.
        QTest::addColumn<QStringList>("expected");

        // Three bricks as the editor places them. Slot 14 is at column 2, row 1, which is (60, 10)
        // since Placed puts slot k at (k % 12 * 30, k / 12 * 10). Slot 479 is at (330, 390) with
        // hardness 1 and colour 0. None of them draws a diagnostic.
        const QByteArray clean =
            StageText({{0, Placed(0)}, {14, Placed(14, 30, 0x00123456)}, {479, Placed(479, 1, 0)}});
        QTest::newRow("the writer's form, bricks the editor places") << clean << QStringList{};
        // The same records with LF instead of CR LF are expected to produce no diagnostics.
        QTest::newRow("LF line ends read the same")
            << QByteArray(clean).replace("\r\n", "\n") << QStringList{};
        // Blank and space-only lines after record 480 are expected to produce no diagnostics.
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
        // Column 10 is where "-30" starts: "2,255,10," takes nine characters. Because the value is
        // not stored, the width stays 0, which brings the second report about a 0 x 10 brick at
        // the same place.
        QTest::newRow("a negative Width is not stored, the brick keeps width 0")
            << StageText({{1, "2,255,10,-30,30,0"}})
            << QStringList{"2:10: error: \"-30\" is out of range for Width",
                           "2:10: warning: "
                           "brick of slot 1 is 0 x 10 pixels"};
        // Two adjacent commas leave Color empty. It starts at column 3, after "1,".
        QTest::newRow("an empty Color")
            << StageText({{1, "1,,10,30,30,0"}})
            << QStringList{"2:3: error: empty field; Color of slot 1 keeps its old value"};
        // "1,255,10,30," is twelve characters, so the 40-character X starts at column 13.
        QTest::newRow("an X too long to look at")
            << StageText({{0, "1,255,10,30," + QByteArray(40, '0') + ",0"}})
            << QStringList{"1:13: error: field longer than 32 characters; X of slot 0"};
        // The third record stops after "1,2,10", so column 7 is the end of the file. Slot 2 keeps
        // X and Y at 0, while its cell corner is (2 % 12 * 30, 0) = (60, 0), and it keeps width 0,
        // so it is 0 x 10.
        QTest::newRow("the file ends inside a record")
            << QByteArray("0,0,0,0,0,0\r\n0,0,0,0,0,0\r\n1,2,10")
            << QStringList{"3:1: warning: brick of slot 2 (column 2, row 0) stands at (0, 0), not "
                           "at its cell's corner (60, 0)",
                           "3:1: warning: brick of slot 2 is 0 x 10 pixels",
                           "3:7: error: file ends inside record 3 after 3 of its 6 fields; "
                           "Width, X and Y of slot 2 keep their old value",
                           "3:7: warning: file ends after record 3 of 480; slots 3 to 479 stay "
                           "empty"};
        // An empty file is only warned about here, while strictInput refuses a file of blank lines
        // as not a stage.
        QTest::newRow("an empty file")
            << QByteArray() << QStringList{"1:1: warning: file holds no records"};
        QTest::newRow("a 481st record")
            << StageText() + Placed(0) + "\r\n"
            << QStringList{"481:1: error: record 481 is read into the hidden slot 480"};
        QTest::newRow("text after the 481st record")
            << StageText() + "0,1,0,0,0,0\r\n\r\n7"
            << QStringList{"481:1: error: record 481", "483:1: error: text after record 481"};
        // "-0" and "00" are both read as zero, so record 481 changes nothing in the table and
        // nothing is reported.
        QTest::newRow("a 481st record of zeros changes nothing")
            << StageText() + "0,-0,00,0,0,0\r\n"
            << QStringList{};
        // 16777215 is accepted. Only 16777216 and -1 are warned about, at column 3 where Color
        // starts.
        QTest::newRow("colours outside 0 to 16777215")
            << StageText({{0, Placed(0, 2, 16777215)},
                          {1, Placed(1, 2, 16777216)},
                          {2, Placed(2, 2, -1)}})
            << QStringList{
                   "2:3: warning: brick of slot 1 has colour 16777216; the palette offers 0 "
                   "to 16777215",
                   "3:3: warning: brick of slot 2 has colour -1; the palette offers 0 to "
                   "16777215"};
        // The last field moves into record 481: a zero, which changes nothing.
        QTest::newRow("a line of seven fields puts every later field out of place")
            << StageText({{20, Placed(20) + ",7"}})
            << QStringList{"21:25: error: record 22 starts here, not at the start of line 22",
                           "22:3: warning: brick of slot 21 is 0 x 0 pixels",
                           "22:7: warning: brick of slot 21 (column 9, row 1) stands at (0, 0), "
                           "not at its cell's corner (270, 10)"};
        QTest::newRow("a line of seven fields that moves a 5 into record 481")
            << StageText({{20, Placed(20) + ",7"}, {479, "0,0,0,0,0,5"}})
            << QStringList{"21:25: error: record 22 starts here, not at the start of line 22",
                           "22:3: warning: brick of slot 21 is 0 x 0 pixels",
                           "22:7: warning: brick of slot 21 (column 9, row 1) stands at (0, 0), "
                           "not at its cell's corner (270, 10)",
                           "480:11: error: record 481 is read into the hidden slot 480",
                           "480:11: warning: brick of slot 480 is 0 x 0 pixels",
                           "480:11: warning: brick of slot 480 overlaps the brick of slot 21",
                           "481:1: error: file ends inside record 481 after 1 of its 6 fields; "
                           "Color, Height, Width, X and Y of slot 480"};
        // Slot 1 at x 20 reaches into slot 0's 0 to 30. Its X starts at column 13, after
        // "2,255,10,30,", and its cell corner is (30, 0). Slot 2 has hardness 31. Slot 3's Height,
        // which starts at column 7, gives 20 x 12.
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
        // Slots 0 to 8 fill row 0 from x 0 to 270, under the 255 x 255 brick of slot 479 at (0,
        // 0).
        QList<QPair<int, QByteArray>> row0;
        for (int k = 0; k < 9; ++k)
            row0.append({k, Placed(k)});
        row0.append({479, "2,255,255,255,0,0"});
        // At most eight slots are named, then a count of the rest. Slot 479 is column 11, row 39,
        // so its corner is (330, 390). Its X starts at column 15, after "2,255,255,255,", and its
        // Height at column 7.
        QTest::newRow("a brick over nine others names eight")
            << StageText(row0)
            << QStringList{"480:1: warning: brick of slot 479 overlaps the bricks of slots 0, 1, "
                           "2, 3, 4, 5, 6, 7 and 1 more",
                           "480:7: warning: brick of slot 479 is 255 x 255 pixels",
                           "480:15: warning: brick of slot 479 (column 11, row 39) stands at (0, "
                           "0), not at its cell's corner (330, 390)"};
        // Placed(0) is 20 characters long, so after the comma record 2 starts at column 22.
        // Placed(1) is 21 characters, so the file ends at column 43.
        QTest::newRow("every record on one line")
            << Placed(0) + ',' + Placed(1)
            << QStringList{"1:22: error: record 2 starts here",
                           "1:43: warning: file ends after record 2 of 480; slots 2 to 479"};
    }

    // Runs check with each row's text and compares every line of its report with the expected
    // rows, in order.
    void checkReports() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        // The name is relative and the tool runs in the test folder, so every line is expected to
        // begin with "stage.DAT:".
        const QString name = file(QStringLiteral("stage.DAT"), text);
        const ToolRun run =
            RunTool({QStringLiteral("check"), QStringLiteral("stage.DAT")}, dir->path());
        // check writes its diagnostics to the standard output, and nothing goes to the standard
        // error.
        QCOMPARE(run.err, QByteArray());
        // With the default --fail-on, any diagnostic at all, warnings included, makes the exit
        // status 1.
        QCOMPARE(run.status, expected.isEmpty() ? 0 : 1);
        const QList<QByteArray> lines = Lines(run.out);
        // The counts must match, so a diagnostic that no row expects also fails the row.
        QCOMPARE(lines.size(), expected.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = QString::fromUtf8(lines[i]);
            // section() takes the first two space-separated words, so "15:1: error: \"abc\"…"
            // gives "15:1: error: ". The part of the message checked afterwards starts right after
            // them.
            const QString where = expected[i].section(u' ', 0, 1) + u' '; // "L:C: severity: "
            QVERIFY2(line.startsWith(QStringLiteral("stage.DAT:") + where), qPrintable(line));
            // The rest of the message only has to contain the expected text, so rows may give just
            // the start of the message or a part of it.
            QVERIFY2(line.contains(expected[i].mid(where.size())), qPrintable(line));
        }
        QCOMPARE(Contents(name), text); // check changes nothing
    }

    // Forty files, each with a word in Hardness on a different line. The expected output is built
    // in argument order, so it fails if reports come in the order the work finishes.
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
        // Each file contributes exactly one line, so the complete expected text is compared, not a
        // prefix.
        const ToolRun run = RunTool(args, dir->path());
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, expected);
    }

    // a.DAT draws two warnings, b.DAT none, and gone.DAT does not exist.
    void checkJson() {
        file(QStringLiteral("a.DAT"), StageText({{0, Placed(0)}, {1, "2,255,10,30,20,0"}}));
        file(QStringLiteral("b.DAT"), StageText());
        const ToolRun run =
            RunTool({QStringLiteral("check"), QStringLiteral("--json"), QStringLiteral("a.DAT"),
                     QStringLiteral("b.DAT"), QStringLiteral("gone.DAT")},
                    dir->path());
        // The missing file makes the status 2, even though the other files only draw warnings.
        QCOMPARE(run.status, 2);
        // Only the missing file's message goes to the standard error, without a line or column.
        QCOMPARE(run.err, QByteArray("gone.DAT: error: No such file or directory\n"));
        // One JSON object per line, one per file in argument order, and the missing file has one
        // too.
        const QList<QByteArray> lines = Lines(run.out);
        QCOMPARE(lines.size(), 3);
        QJsonParseError error;
        const QJsonObject a = QJsonDocument::fromJson(lines[0], &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(a.value(QStringLiteral("file")).toString(), QStringLiteral("a.DAT"));
        const QJsonArray diagnostics = a.value(QStringLiteral("diagnostics")).toArray();
        QCOMPARE(diagnostics.size(), 2);
        // The diagnostics are expected in order of position: the overlap at 2:1 before the corner
        // warning at 2:13.
        const QJsonObject overlap = diagnostics[0].toObject();
        QCOMPARE(overlap.value(QStringLiteral("line")).toInt(), 2);
        QCOMPARE(overlap.value(QStringLiteral("column")).toInt(), 1);
        QCOMPARE(overlap.value(QStringLiteral("severity")).toString(), QStringLiteral("warning"));
        QCOMPARE(overlap.value(QStringLiteral("kind")).toString(), QStringLiteral("design"));
        QCOMPARE(overlap.value(QStringLiteral("slot")).toInt(), 1);
        // "overlaps" lists the other slot numbers as a JSON array.
        QCOMPARE(overlap.value(QStringLiteral("overlaps")).toArray(), QJsonArray{0});
        // The second diagnostic names its field. It is the X of slot 1, which is off its corner
        // (30, 0).
        QCOMPARE(diagnostics[1].toObject().value(QStringLiteral("field")).toString(),
                 QStringLiteral("X"));
        // A clean file still gets an object, with an empty diagnostics array.
        QCOMPARE(QJsonDocument::fromJson(lines[1]).object(),
                 (QJsonObject{{QStringLiteral("file"), QStringLiteral("b.DAT")},
                              {QStringLiteral("diagnostics"), QJsonArray{}}}));
        // An unreadable file has "error" in place of "diagnostics".
        QCOMPARE(
            QJsonDocument::fromJson(lines[2]).object(),
            (QJsonObject{{QStringLiteral("file"), QStringLiteral("gone.DAT")},
                         {QStringLiteral("error"), QStringLiteral("No such file or directory")}}));
    }

    // What makes check exit 1: by default any diagnostic, with --fail-on
    // error only an error; a file that is not a stage always.
    void checkFailOn_data() {
        // Each column is the exit status of one way of running check.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("byDefault");
        QTest::addColumn<int>("onWarning");
        QTest::addColumn<int>("onError");
        // Placed(0, 31) below gives hardness 31, which is only a warning, so --fail-on error lets
        // it pass with 0.
        QTest::newRow("clean") << StageText({{0, Placed(0)}}) << 0 << 0 << 0;
        QTest::newRow("warnings only") << StageText({{0, Placed(0, 31)}}) << 1 << 1 << 0;
        QTest::newRow("an error") << StageText({{0, "2,red,10,30,0,0"}}) << 1 << 1 << 1;
        // A file that is not a stage gives 1 even under --fail-on error.
        QTest::newRow("not a stage, whose diagnostics are warnings")
            << QByteArray("1,2,3\n4,5,6\n") << 1 << 1 << 1;
    }

    void checkFailOn() {
        QFETCH(QByteArray, text);
        QFETCH(int, byDefault);
        QFETCH(int, onWarning);
        QFETCH(int, onError);
        file(QStringLiteral("s.DAT"), text);
        const QString s = QStringLiteral("s.DAT");
        const QString failOn = QStringLiteral("--fail-on");
        // The plain run is kept so that its output can be checked at the end.
        const ToolRun plain = RunTool({QStringLiteral("check"), s}, dir->path());
        QCOMPARE(plain.status, byDefault);
        QCOMPARE(
            RunTool({QStringLiteral("check"), failOn, QStringLiteral("warning"), s}, dir->path())
                .status,
            onWarning);
        // --json together with --fail-on error checks that the two options combine and that
        // nothing goes to the standard error.
        const ToolRun errorsOnly = RunTool(
            {QStringLiteral("check"), failOn, QStringLiteral("error"), QStringLiteral("--json"), s},
            dir->path());
        QCOMPARE(errorsOnly.status, onError);
        QCOMPARE(errorsOnly.err, QByteArray());
        // The "not a stage" line is expected exactly for the row whose text starts "1,2,3", and
        // for no other row.
        QCOMPARE(plain.out.startsWith("s.DAT: error: not a stage: "), text.startsWith("1,2,3"));
    }

    // ------------------------------------------------------------ format

    void formatWritesTheWritersFormOnceAndForAll() {
        // LF line ends, spaces, leading zeros, a short file: text the writer
        // never makes, none of it lost by reading.
        const QByteArray loose = " 2 , 255,010,30,0,0\n1,0,10,30,30,0\n";
        // Two records with spaces, a leading zero and LF ends: text that has to be rewritten but
        // that reads without loss.
        const QString name = file(QStringLiteral("loose.DAT"), loose);
        const QString canonical = file(QStringLiteral("canonical.DAT"), StageText());

        // --check only lists the files that would change, and exits 1 when there are any. The
        // canonical file is not listed.
        ToolRun run =
            RunTool({QStringLiteral("format"), QStringLiteral("--check"), name, canonical});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QFile::encodeName(name) + '\n');
        QCOMPARE(Contents(name), loose);

        // format rewrites the loose file in place. Status 0 and no message.
        run = RunTool({QStringLiteral("format"), name, canonical});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        const QByteArray formatted = Contents(name);
        // The expected text is FormatStage applied to what ReadStage stored, not a hand-written
        // copy.
        QCOMPARE(formatted, Formatted(ReadText(loose)));
        // Spaces and the leading zero are dropped, the ends become CR LF, and empty records fill
        // the file up to 480.
        QVERIFY(formatted.startsWith("2,255,10,30,0,0\r\n1,0,10,30,30,0\r\n0,0,0,0,0,0\r\n"));

        // Formatting again changes nothing, not even the file's time.
        const QDateTime written = QFileInfo(name).lastModified();
        // The 20 ms wait means that a second write would give a later modification time than the
        // one just taken.
        QTest::qWait(20);
        run = RunTool({QStringLiteral("format"), QStringLiteral("--check"), name});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray());
        // A second format must leave even the file's time alone, so nothing is written when the
        // text is already in form.
        run = RunTool({QStringLiteral("format"), name});
        QCOMPARE(run.status, 0);
        QCOMPARE(Contents(name), formatted);
        QCOMPARE(QFileInfo(name).lastModified(), written);
        // Only the two stages remain: no temporary or backup file is left in the folder.
        QCOMPARE(Entries(dir->path()),
                 (QStringList{QStringLiteral("canonical.DAT"), QStringLiteral("loose.DAT")}));

        // What check said of the file before, it says of the bricks after,
        // and nothing about reading.
        run = RunTool({QStringLiteral("check"), name});
        // The formatted file draws no diagnostics.
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QByteArray());

        // A new file takes the place of the old: another hard link to the old
        // keeps the old text, and format says so.
        const QString linked = file(QStringLiteral("linked.DAT"), loose);
        // A second hard link, other.DAT, to the file that is about to be formatted.
        QVERIFY(::link(QFile::encodeName(linked).constData(),
                       QFile::encodeName(path(QStringLiteral("other.DAT"))).constData()) == 0);
        // format puts a new file in place of linked.DAT, so the other name still holds the old
        // text. Status 0, but a warning on the standard error.
        run = RunTool({QStringLiteral("format"), QStringLiteral("linked.DAT")}, dir->path());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray("linked.DAT: warning: the file had 2 hard links: this name "
                                     "now holds the new text, the others still hold the old\n"));
        QCOMPARE(Contents(linked), formatted);
        QCOMPARE(Contents(path(QStringLiteral("other.DAT"))), loose);
    }

    // format --diff prints what format would change as a unified diff that
    // patch applies, and changes nothing itself.
    void formatDiffIsAPatch_data() {
        // Only the stage text is given per row. The expected result is derived in the test.
        QTest::addColumn<QByteArray>("text");
        // Three lines out of form: a leading space, a leading zero and a trailing space.
        QTest::newRow("a few lines out of form") << StageText(
            {{0, " 1,255,10,30,0,0"}, {9, "02,255,10,30,270,0"}, {200, "0,0,0,0,0,0 "}});
        // With LF ends every line differs from the CR LF form, so the diff covers the whole file.
        QTest::newRow("LF line ends: every line") << StageText().replace("\r\n", "\n");
        // One record with no line end: the formatted text adds its CR LF and 479 empty records.
        QTest::newRow("a short file without a last line end") << QByteArray("1,255,10,30,0,0");
        QTest::newRow("blank lines after the last record") << StageText() + "\r\n\r\n  \r\n";
        // Already in form: no diff and status 0.
        QTest::newRow("in form: no diff") << StageText({{3, Placed(3)}});
    }

    // Checks that --diff output, fed to patch, turns the file into exactly what format would
    // write.
    void formatDiffIsAPatch() {
        QFETCH(QByteArray, text);
        const QString name = file(QStringLiteral("s.DAT"), text);
        // The expected end state, computed with the library.
        const QByteArray formatted = Formatted(ReadText(text));
        const ToolRun run =
            RunTool({QStringLiteral("format"), QStringLiteral("--diff"), QStringLiteral("s.DAT")},
                    dir->path());
        QCOMPARE(run.err, QByteArray());
        // --diff must leave the file untouched.
        QCOMPARE(Contents(name), text);
        // Text already in form: no output and status 0, and the patch steps below are skipped.
        if (text == formatted) {
            QCOMPARE(run.status, 0);
            QCOMPARE(run.out, QByteArray());
            return;
        }
        QCOMPARE(run.status, 1);
        // Both header names are the name as given, so patch -p0 run in the same folder changes
        // s.DAT itself.
        QVERIFY2(run.out.startsWith("--- s.DAT\n+++ s.DAT\n@@ -"), run.out.constData());
        // The diff is saved to a file so that patch can read it as its standard input.
        const QString diff = file(QStringLiteral("s.diff"), run.out);
        QProcess patch;
        patch.setWorkingDirectory(dir->path());
        patch.setStandardInputFile(diff);
        patch.start(QStringLiteral("patch"), {QStringLiteral("-p0"), QStringLiteral("--quiet"),
                                              QStringLiteral("--no-backup-if-mismatch")});
        // waitForStarted fails when there is no patch program, and the row is then skipped rather
        // than failed.
        if (!patch.waitForStarted())
            QSKIP("no patch program here");
        QVERIFY(patch.waitForFinished());
        // patch exits 0 only when every hunk applied.
        QCOMPARE(patch.exitCode(), 0);
        // After patching, the file must equal what format writes.
        QCOMPARE(Contents(name), formatted);

        // Together with --check: the name, then the diff.
        file(QStringLiteral("s.DAT"), text);
        // With both options, the name line comes first, then the same diff as before.
        const ToolRun both = RunTool({QStringLiteral("format"), QStringLiteral("--check"),
                                      QStringLiteral("--diff"), QStringLiteral("s.DAT")},
                                     dir->path());
        QCOMPARE(both.status, 1);
        QCOMPARE(both.out, "s.DAT\n" + run.out);
    }

    // ------------------------------------------------------------ strict input

    // Files that reading would change (lossy) or that are no stages: check
    // reports them; format refuses them; render, export and simulate refuse
    // them unless --force, which takes what reading stores and turns the
    // problems into warnings. The file stays as it was and nothing else
    // appears.
    void strictInput_data() {
        // Each row's stage text.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("first"); // the first problem, after the file's name
        QTest::newRow("a word in a field")
            << StageText({{6, "2,red,10,30,180,0"}})
            << QByteArray(":7:3: error: \"red\" is not a decimal integer");
        QTest::newRow("a 481st record") << StageText() + Placed(0) + "\r\n"
                                        << QByteArray(":481:1: error: record 481 is read into "
                                                      "the hidden slot 480");
        QTest::newRow("text after the 481st record")
            << StageText() + "\r\n\r\n\r\n\r\n\r\n\r\n#"
            << QByteArray(":487:1: error: text after record 481");
        QTest::newRow("line 11 lost a field")
            << StageText({{10, "0,0,0,0,0"}})
            << QByteArray(":12:3: error: record 12 starts here, not at the start of line 12");
        QTest::newRow("a line of seven fields")
            << StageText({{20, Placed(20) + ",7"}})
            << QByteArray(":21:25: error: record 22 starts here");
        // A fixed seed of 21 gives the same 3000 bytes on every run, so the row behaves the same
        // each time.
        std::mt19937 random(21);
        QByteArray bytes;
        for (int i = 0; i < 3000; ++i)
            bytes += static_cast<char>(random() & 0xFF);
        QTest::newRow("random bytes") << bytes << QByteArray(": error: not a stage");
        // The PNG of a stage's picture must not be taken for a stage.
        QTest::newRow("a PNG") << PngOf(StageText({{0, Placed(0)}}))
                               << QByteArray(": error: not a stage");
        QTest::newRow("a CSV of three columns")
            << QByteArray("x,y,colour\n30,10,255\n60,10,65280\n")
            << QByteArray(": error: not a stage");
        // Only blank and space-only lines: refused as not a stage, unlike the empty file that
        // checkReports only warns about.
        QTest::newRow("a blank file")
            << QByteArray("\r\n  \r\n") << QByteArray(": error: not a stage");
    }

    // Runs each refusing command, then check, then each command with --force, on the same input,
    // and after every refusal checks that nothing changed.
    void strictInput() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, first);
        const QString in = QStringLiteral("in.DAT");
        file(in, text);
        // The first problem is expected on the standard error prefixed with the file's name as
        // given.
        const QByteArray problem = "in.DAT" + first;
        // One refused command line and the note expected as its second line on the standard error.
        struct Refusal {
            QStringList args;
            QByteArray note;
        };
        const QByteArray leftAlone = "in.DAT: note: file left as it is";
        // Every form of format, and render, export and simulate without --force.
        const QList<Refusal> refusals{
            {{QStringLiteral("format"), in}, leftAlone},
            {{QStringLiteral("format"), QStringLiteral("--check"), in}, leftAlone},
            {{QStringLiteral("format"), QStringLiteral("--diff"), in}, leftAlone},
            {{QStringLiteral("render"), in, QStringLiteral("-o"), QStringLiteral("out.png")},
             "in.DAT: note: not rendered; --force renders what reading stores"},
            {{QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("json"), in},
             "in.DAT: note: not exported; --force exports what reading stores"},
            {{QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"), in},
             "in.DAT: note: not exported; --force exports what reading stores"},
            {{QStringLiteral("simulate"), QStringLiteral("--runs"), QStringLiteral("1"), in},
             "in.DAT: note: not simulated; --force plays what reading stores"},
        };
        // Each refusal: status 2, exactly two lines on the standard error (the first problem, then
        // the note), and nothing on the standard output except, for a CSV export, the header.
        for (const Refusal& r : refusals) {
            const ToolRun run = RunTool(r.args, dir->path());
            const QByteArray what = r.args.join(u' ').toUtf8();
            QVERIFY2(run.status == 2, what.constData());
            const QList<QByteArray> err = Lines(run.err);
            QVERIFY2(err.size() == 2 && err[0].startsWith(problem) && err[1] == r.note,
                     (what + '\n' + run.err).constData());
            QVERIFY2(run.out.isEmpty() || run.out == CsvHeader(), what.constData());
            // The input keeps its bytes, and no output file such as out.png appears.
            QCOMPARE(Contents(path(in)), text);
            QCOMPARE(Entries(dir->path()), QStringList{in});
        }

        // At both levels of --fail-on, check exits 1 and the first problem is among its lines.
        for (const QString& failOn : {QStringLiteral("warning"), QStringLiteral("error")}) {
            const ToolRun run = RunTool(
                {QStringLiteral("check"), QStringLiteral("--fail-on"), failOn, in}, dir->path());
            QCOMPARE(run.status, 1);
            const QList<QByteArray> lines = Lines(run.out);
            QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                                 [&](const QByteArray& l) { return l.startsWith(problem); }),
                     run.out.left(400).constData());
        }

        // With --force the same first problem is expected, but as a warning.
        QByteArray warning = problem;
        warning.replace(": error: ", ": warning: ");
        // render is forced to write out.png, which is checked after the loop.
        const QList<QStringList> forced{
            {QStringLiteral("render"), QStringLiteral("--force"), in, QStringLiteral("-o"),
             QStringLiteral("out.png")},
            {QStringLiteral("export"), QStringLiteral("--force"), QStringLiteral("--format"),
             QStringLiteral("json"), in},
            {QStringLiteral("simulate"), QStringLiteral("--force"), QStringLiteral("--runs"),
             QStringLiteral("2"), QStringLiteral("--time-limit"), QStringLiteral("1"), in},
        };
        // Each forced command must exit 0 and print only warnings, apart from the one case handled
        // below.
        for (const QStringList& args : forced) {
            const ToolRun run = RunTool(args, dir->path());
            // What reading stores may hold no brick: simulate has nothing to
            // play then, which is the file's error after the warnings.
            QList<QByteArray> err = Lines(run.err);
            // When what reading stores holds no brick, simulate's last line is "nothing to play"
            // and the status is 2. That line is removed before checking that the rest are
            // warnings.
            const bool nothing = args.first() == QLatin1String("simulate") && !err.isEmpty() &&
                                 err.last() == "in.DAT: error: nothing to play";
            if (nothing)
                err.removeLast();
            QVERIFY2(run.status == (nothing ? 2 : 0),
                     (args.join(u' ') + u'\n' + run.err).toUtf8().constData());
            // The first warning is the row's first problem with "error" turned into "warning".
            QVERIFY2(run.err.startsWith(warning), run.err.left(400).constData());
            for (const QByteArray& line : err)
                QVERIFY2(line.contains(": warning: "), line.constData());
        }
        // The forced picture must equal RenderStage of the test's own ReadText of the same bytes.
        QVERIFY(ShowsStage(Contents(path(QStringLiteral("out.png"))), text));
        // The forced runs also leave the input untouched.
        QCOMPARE(Contents(path(in)), text);
    }

    // ------------------------------------------------------------ export

    void exportPrintsTheBricks() {
        // Slot 13 has colour -1 and stands off its cell. Slot 20 has hardness 0.
        QByteArray text = StageText({{0, Record(2, 0x00563412, 10, 30, 0, 0)},
                                     {13, Record(30, -1, 7, 40, -5, 12)},
                                     {20, Record(0, 255, 10, 30, 240, 10)}});
        // Slot 480, from a 481st record: only with --force, which says why.
        text += Record(4, 0x00FF00, 10, 30, 100, 100) + "\r\n";
        // A comma and double quotes in the name test CSV quoting.
        file(QStringLiteral("a,\"b\".DAT"), text);

        // --force, because record 481 makes the file lossy.
        ToolRun run =
            RunTool({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv"),
                     QStringLiteral("--force"), QStringLiteral("a,\"b\".DAT")},
                    dir->path());
        QCOMPARE(run.status, 0);
        // The reason is given once, as a warning, and the status stays 0.
        QCOMPARE(run.err, QByteArray("a,\"b\".DAT:481:1: warning: record 481 is read into the "
                                     "hidden slot 480: the editor draws it but never saves it\n"));
        // The name is quoted with its quotes doubled. 0x00563412 comes out as #123456, so the low
        // byte is printed first. -1 comes out as #FFFFFF. Slot 20, with hardness 0, has no row.
        // Slot 480 has empty column and row fields.
        QCOMPARE(run.out, QByteArray("file,slot,column,row,hardness,color,x,y,width,height\n"
                                     "\"a,\"\"b\"\".DAT\",0,0,0,2,#123456,0,0,30,10\n"
                                     "\"a,\"\"b\"\".DAT\",13,1,1,30,#FFFFFF,-5,12,40,7\n"
                                     "\"a,\"\"b\"\".DAT\",480,,,4,#00FF00,100,100,30,10\n"));

        // JSON takes the same bricks and prints one object on one line.
        run = RunTool({QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("json"),
                       QStringLiteral("--force"), QStringLiteral("a,\"b\".DAT")},
                      dir->path());
        QCOMPARE(run.status, 0);
        QCOMPARE(Lines(run.out).size(), 1);
        const QJsonObject o = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(o.value(QStringLiteral("file")).toString(), QStringLiteral("a,\"b\".DAT"));
        const QJsonArray bricks = o.value(QStringLiteral("bricks")).toArray();
        QCOMPARE(bricks.size(), 3);
        // Slot 13 is column 13 % 12 = 1, row 13 / 12 = 1. Colour -1 is again #FFFFFF.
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
        // Slot 480 lies outside the 12 x 40 grid, so its column and row are JSON null.
        QVERIFY(bricks[2].toObject().value(QStringLiteral("column")).isNull());
        QVERIFY(bricks[2].toObject().value(QStringLiteral("row")).isNull());
    }

    // ------------------------------------------------------------ render

    void renderWritesTheStagesPicture() {
        // Slot 25's brick at (350, 395), 30 x 10, reaches past the edges of the 361 x 401 picture.
        const QByteArray text =
            StageText({{0, Placed(0, 3, 0x0000FF)}, {25, Record(5, 0x00FF00, 10, 30, 350, 395)}});
        const QString name = file(QStringLiteral("s.DAT"), text);
        // Absolute paths, with no working folder set.
        ToolRun run = RunTool({QStringLiteral("render"), name, QStringLiteral("-o"),
                               path(QStringLiteral("one.png")), QStringLiteral("--grid")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QByteArray());
        // The expected picture is rendered with the same grid option the tool was given.
        RenderOptions grid;
        grid.grid = true;
        const QImage expected = RenderStage(ReadText(text), grid);
        const QImage one(path(QStringLiteral("one.png")), "PNG");
        // Converting to Format_RGB32 makes the pixel formats of both sides the same before
        // comparing.
        QCOMPARE(one.convertToFormat(QImage::Format_RGB32), expected);

        // --scale 3 on the same stage.
        run = RunTool({QStringLiteral("render"), name, QStringLiteral("-o"),
                       path(QStringLiteral("three.png")), QStringLiteral("--grid"),
                       QStringLiteral("--scale"), QStringLiteral("3")});
        QCOMPARE(run.status, 0);
        const QImage three(path(QStringLiteral("three.png")), "PNG");
        // At scale 3 the picture is three times 361 x 401.
        QCOMPARE(three.size(), QSize(3 * 361, 3 * 401));
        // Each pixel equals the scale-1 pixel at (x / 3, y / 3), for example (7, 4) against (2,
        // 1): every pixel is repeated three times each way, with no blending.
        for (int y = 0; y < three.height(); ++y)
            for (int x = 0; x < three.width(); ++x)
                if (three.pixel(x, y) != expected.pixel(x / 3, y / 3))
                    QFAIL(qPrintable(QStringLiteral("pixel %1, %2").arg(x).arg(y)));
    }

    // Gives three input stages to render with -o naming a folder, and checks the names it writes.
    void renderNamesOnePngPerFileInAFolder() {
        QDir(dir->path()).mkpath(QStringLiteral("in/a"));
        QDir(dir->path()).mkpath(QStringLiteral("in/b"));
        QDir(dir->path()).mkpath(QStringLiteral("out"));
        file(QStringLiteral("in/a/stage01.DAT"), StageText({{0, Placed(0)}}));
        file(QStringLiteral("in/a/x.y.DAT"), StageText({{1, Placed(1)}}));
        file(QStringLiteral("in/b/stage01.dat"), StageText({{2, Placed(2)}}));
        // A hidden name with no .DAT ending, still rendered because it is named on the command
        // line.
        file(QStringLiteral("in/a/.hidden"), StageText({{3, Placed(3)}}));

        // With -o naming a folder, each picture is named after its input.
        ToolRun run = RunTool({QStringLiteral("render"), QStringLiteral("in/a/stage01.DAT"),
                               QStringLiteral("in/a/x.y.DAT"), QStringLiteral("in/a/.hidden"),
                               QStringLiteral("-o"), QStringLiteral("out")},
                              dir->path());
        QCOMPARE(run.status, 0);
        // Only the last suffix is replaced ("x.y.DAT" gives "x.y.png"), and ".hidden" just gains
        // ".png".
        QCOMPARE(Entries(path(QStringLiteral("out"))),
                 (QStringList{QStringLiteral(".hidden.png"), QStringLiteral("stage01.png"),
                              QStringLiteral("x.y.png")}));
        // The picture is slot 1's stage, so each input went to its own name.
        QCOMPARE(QImage(path(QStringLiteral("out/x.y.png"))).convertToFormat(QImage::Format_RGB32),
                 RenderStage(ReadText(StageText({{1, Placed(1)}}))));

        // Two stages that would give one name: nothing is written at all.
        QDir(path(QStringLiteral("out"))).removeRecursively();
        // An empty output folder again.
        QDir(dir->path()).mkpath(QStringLiteral("out"));
        // stage01.DAT and stage01.dat both map to stage01.png.
        run = RunTool({QStringLiteral("render"), QStringLiteral("in/a/x.y.DAT"),
                       QStringLiteral("in/a/stage01.DAT"), QStringLiteral("in/b/stage01.dat"),
                       QStringLiteral("-o"), QStringLiteral("out")},
                      dir->path());
        // The clash is found before anything is written: status 2 and an empty folder.
        QCOMPARE(run.status, 2);
        QCOMPARE(Lines(run.err).value(0),
                 QByteArray("dovrane-stage render: 'in/a/stage01.DAT' and 'in/b/stage01.dat' "
                            "would both be written to 'out/stage01.png'"));
        QCOMPARE(Entries(path(QStringLiteral("out"))), QStringList());

        // Nor is a picture written over a stage file.
        const QByteArray stage = Contents(path(QStringLiteral("in/a/x.y.DAT")));
        // -o names one of the inputs.
        run = RunTool({QStringLiteral("render"), QStringLiteral("in/a/x.y.DAT"),
                       QStringLiteral("-o"), QStringLiteral("in/a/x.y.DAT")},
                      dir->path());
        QCOMPARE(run.status, 2);
        // The stage is refused as an output, and its bytes stay as they were.
        QVERIFY(run.err.contains("'in/a/x.y.DAT' would be overwritten by a picture"));
        QCOMPARE(Contents(path(QStringLiteral("in/a/x.y.DAT"))), stage);
    }

    // Where -o points decides how a picture is written: into what is not a
    // regular file, in place of a regular file only through the safe replace
    // and only of a PNG (unless --overwrite). A write that fails - a file size
    // limit, a full disk - leaves the old file byte for byte and no temporary
    // file; so does format's.
    void outputTargets_data() {
        // A Target value, as int so the row can hold it.
        QTest::addColumn<int>("target");
        // Extra arguments for the tool.
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<int>("status");
        // The exact standard error expected.
        QTest::addColumn<QByteArray>("err");
        const QStringList none;
        // Nothing on the standard error and status 0: the picture goes into the FIFO.
        QTest::newRow("a FIFO is written into") << int(Fifo) << none << 0 << QByteArray();
        QTest::newRow("a device is written into") << int(Device) << none << 0 << QByteArray();
        QTest::newRow("- is the standard output")
            << int(StandardOutput) << none << 0 << QByteArray();
        QTest::newRow("a new file") << int(NewFile) << none << 0 << QByteArray();
        QTest::newRow("an old PNG is replaced") << int(OldPng) << none << 0 << QByteArray();
        // A stage text at the output, not one of the inputs.
        QTest::newRow("a stage that is not an input is not replaced")
            << int(Stage) << none << 2
            << QByteArray("out: error: not a PNG file; use --overwrite to replace it\n");
        QTest::newRow("--overwrite replaces it")
            << int(Stage) << QStringList{QStringLiteral("--overwrite")} << 0 << QByteArray();
        // --force is about reading inputs: it does not allow replacing an output that is not a
        // PNG.
        QTest::newRow("--force does not replace it")
            << int(Stage) << QStringList{QStringLiteral("--force")} << 2
            << QByteArray("out: error: not a PNG file; use --overwrite to replace it\n");
        QTest::newRow("a file size limit")
            << int(SizeLimit) << none << 2
            << QByteArray("out: error: cannot write: File too large\n");
        // The name in the message is the one given, "disk/out".
        QTest::newRow("a full disk") << int(FullDisk) << none << 2
                                     << QByteArray("disk/out: error: cannot write: No space left "
                                                   "on device\n");
        QTest::newRow("format under a file size limit")
            << int(FormatSizeLimit) << none << 2
            << QByteArray("loose.DAT: error: cannot write: File too large\n");
        QTest::newRow("format on a full disk")
            << int(FormatFullDisk) << none << 2
            << QByteArray("disk/loose.DAT: error: cannot write: No space left on device\n");
    }

    // Sets up the row's output, runs render or format, then checks the output and its folder.
    void outputTargets() {
        QFETCH(int, target);
        QFETCH(QStringList, extra);
        QFETCH(int, status);
        QFETCH(QByteArray, err);
        // Slot 30's brick has hardness 5 and colour 0xFF.
        const QByteArray stage = StageText({{0, Placed(0)}, {30, Placed(30, 5, 0xFF)}});
        file(QStringLiteral("s.DAT"), stage);
        // A real PNG, of the empty stage, to stand as an old picture.
        const QByteArray oldPng = PngOf(StageText());
        // Its formatted text, 480 records, is far larger than the 1024 bytes that FileSizeLimit
        // allows.
        const QByteArray loose = "1,255,10,30,0,0\n"; // format makes 6,240 bytes of it
        QString out = QStringLiteral("out");
        // Left empty for targets with no old file.
        QByteArray old; // what a failed write must leave
        // Set only for size-limit rows. RunTool accepts an empty function and then sets no child
        // modifier.
        std::function<void()> child;
        // Descriptor of the FIFO's reading end, or -1 for every other target.
        int reader = -1;
        switch (target) {
        case Fifo:
            QVERIFY(::mkfifo(QFile::encodeName(path(out)).constData(), 0600) == 0);
            // A non-blocking read open succeeds with no writer present. With this reader open, the
            // tool's open for writing neither blocks nor fails.
            reader = ::open(QFile::encodeName(path(out)).constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(reader >= 0);
            break;
        // Making a character device needs privileges, so the row is skipped when mknod fails.
        case Device:
            // A device of our own, like /dev/null: replacing it would show.
            if (::mknod(QFile::encodeName(path(out)).constData(), S_IFCHR | 0666,
                        ::makedev(1, 3)) != 0)
                QSKIP("no device can be made here");
            break;
        case StandardOutput:
            // StandardStream is the name the tool takes as the standard output.
            out = StandardStream;
            break;
        case NewFile:
            break;
        case OldPng:
            file(out, oldPng);
            old = oldPng;
            break;
        case Stage:
            old = StageText({{5, Placed(5)}});
            file(out, old);
            break;
        case SizeLimit:
            // It starts like a PNG, so it counts as an old picture that render may replace.
            old = oldPng.left(600); // a PNG's start, smaller than the limit
            file(out, old);
            // The limit applies only in the child, so the test's own write of the old file above
            // is not limited.
            child = FileSizeLimit(1024);
            break;
        case FormatSizeLimit:
            old = loose;
            // format rewrites its input, so the output is the stage itself.
            out = QStringLiteral("loose.DAT");
            file(out, old);
            child = FileSizeLimit(1024);
            break;
        case FullDisk:
        case FormatFullDisk: {
            // An empty result means the machine does not allow the mount, and the row is skipped.
            const QString disk = smallDisk(QStringLiteral("disk"));
            if (disk.isEmpty())
                QSKIP("no small file system can be mounted here");
            // render's full-disk row uses an old PNG, format's uses the loose stage.
            old = target == FullDisk ? oldPng : loose;
            out =
                target == FullDisk ? QStringLiteral("disk/out") : QStringLiteral("disk/loose.DAT");
            file(out, old);
            // Fill runs after the old file is written, so the file fits and then nothing more
            // does.
            Fill(disk);
            break;
        }
        }
        // The format rows run format on the output path itself, the others render s.DAT into it.
        const bool formats = target == FormatSizeLimit || target == FormatFullDisk;
        // The output's folder is listed before the run, so a failed write can be shown to leave no
        // temporary file. For a bare name that folder is the test folder itself.
        const QStringList before = Entries(path(QFileInfo(out).path()));
        QStringList args = formats ? QStringList{QStringLiteral("format"), out}
                                   : QStringList{QStringLiteral("render"), QStringLiteral("s.DAT"),
                                                 QStringLiteral("-o"), out};
        args += extra;
        // The child function is handed to RunTool as childSetup, so the size limit applies in the
        // tool only.
        const ToolRun run = RunTool(args, dir->path(), child);
        if (reader >= 0) {
            // Reading starts only after the tool has finished, so the whole PNG must already sit
            // in the pipe. The buffer holds up to 64 KiB.
            QByteArray received(1 << 16, 0);
            const ssize_t n =
                ::read(reader, received.data(), static_cast<std::size_t>(received.size()));
            ::close(reader);
            // A failed or empty read gives no bytes, which ShowsStage rejects.
            received.resize(n > 0 ? n : 0);
            QVERIFY(ShowsStage(received, stage));
        }
        // The exact standard error, so messages about the output are compared in full.
        QCOMPARE(run.err, err);
        QCOMPARE(run.status, status);

        // Zero-initialised, since lstat fills it only on success.
        struct stat info {};
        const QByteArray written = QFile::encodeName(path(out));
        switch (target) {
        case Fifo:
            // lstat, so a symbolic link put in the FIFO's place would not pass. The FIFO is still
            // a FIFO, not a regular file.
            QVERIFY(::lstat(written.constData(), &info) == 0 && S_ISFIFO(info.st_mode));
            break;
        case Device:
            // The device node is still a character device, so it was written into, not replaced.
            QVERIFY(::lstat(written.constData(), &info) == 0 && S_ISCHR(info.st_mode));
            break;
        case StandardOutput:
            // The picture arrives on the standard output, and no file named "-" appears.
            QVERIFY(ShowsStage(run.out, stage));
            QCOMPARE(Entries(dir->path()), QStringList{QStringLiteral("s.DAT")});
            break;
        default:
            // A successful write leaves the new picture and exactly two names in the folder, so no
            // temporary file remains.
            if (status == 0) {
                QVERIFY(ShowsStage(Contents(path(out)), stage));
                QCOMPARE(Entries(dir->path()),
                         (QStringList{QStringLiteral("out"), QStringLiteral("s.DAT")}));
            } else {
                // A failed write leaves the old bytes, and the folder's listing is the same as
                // before the run.
                QCOMPARE(Contents(path(out)), old);
                QCOMPARE(Entries(path(QFileInfo(out).path())), before);
            }
        }
    }

    // What is written into without being replaced is checked again once it
    // is open. A FIFO that stat() saw, swapped for a regular file before the
    // writer opens it (the swap is made by handing the writer what stat()
    // said before it), is refused and the file keeps its bytes; a device
    // that stays itself is written into. A write() that writes nothing is
    // an error, not a loop.
    void theOutputWriterChecksWhatItOpened() {
        // stage::WriteInto and WriteAllTo are called directly here, without running the tool.
        const QByteArray out = QFile::encodeName(path(QStringLiteral("out.png")));
        // The PNG signature followed by 4096 filler bytes.
        const QByteArray png = stage::PngSignature + QByteArray(4096, 'p');
        QCOMPARE(::mkfifo(out.constData(), 0600), 0);
        struct stat seen {};
        // The FIFO's stat is kept as what the writer is told it saw.
        QCOMPARE(::stat(out.constData(), &seen), 0);
        // The FIFO is removed, and a regular file takes its name.
        QCOMPARE(::unlink(out.constData()), 0);
        const QByteArray kept("a regular file put in the FIFO's place, longer than nothing");
        QVERIFY(Write(path(QStringLiteral("out.png")), kept));
        // WriteInto gets the FIFO's old stat, finds a regular file after opening, and returns this
        // message.
        QCOMPARE(stage::WriteInto(out.toStdString(), png, seen),
                 QByteArray("it was replaced while it was being opened; nothing was written"));
        // The regular file keeps its bytes.
        QCOMPARE(Contents(path(QStringLiteral("out.png"))), kept);

        struct stat device {};
        QCOMPARE(::stat("/dev/null", &device), 0);
        // /dev/null matches its own stat, and an empty result means the write succeeded.
        QCOMPARE(stage::WriteInto("/dev/null", png, device), QByteArray());

        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        // A write function that reports 0 bytes each time: WriteAllTo returns EIO instead of
        // calling it forever.
        const auto nothing = [](int, const void*, std::size_t) -> ssize_t { return 0; };
        QCOMPARE(stage::WriteAllTo(ends[1], png, nothing), EIO);
        // At most 7 bytes a call, so the 23-byte text takes four calls: 7, 7, 7 and 2.
        const auto some = [](int fd, const void* bytes, std::size_t n) -> ssize_t {
            return ::write(fd, bytes, std::min<std::size_t>(n, 7)); // a short write each time
        };
        // Short writes are resumed until every byte is out, and 0 means success.
        QCOMPARE(stage::WriteAllTo(ends[1], QByteArray("a short write each time"), some), 0);
        ::close(ends[1]);
        char back[64] = {};
        // All 23 bytes arrive through the pipe.
        QCOMPARE(::read(ends[0], back, sizeof back), ssize_t(23));
        ::close(ends[0]);
    }

    // ------------------------------------------------------------ simulate

    // Auto play on a small stage: the figures, and the same figures for the
    // same seed, run after run; another seed plays other games.
    void simulateGivesTheSameFiguresForTheSameSeed() {
        // Hardness 1, 2 and 1, so the total hardness is 4.
        const QString three = file(
            QStringLiteral("three.DAT"),
            StageText({{0, Placed(0, 1)}, {5, Placed(5, 2)}, {11, Placed(11, 1, 0x000000FF)}}));
        const QStringList args{QStringLiteral("simulate"), QStringLiteral("--runs"),
                               QStringLiteral("12"), QStringLiteral("--json"), three};
        // No --seed, so the seed shown in the text form is 0.
        const ToolRun first = RunTool(args, dir->path());
        QCOMPARE(first.status, 0);
        QCOMPARE(first.err, QByteArray());
        const QList<QByteArray> lines = Lines(first.out);
        // One stage gives one JSON line.
        QCOMPARE(lines.size(), 1);
        const QJsonObject a = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(a.value(QStringLiteral("file")).toString(), three);
        QCOMPARE(a.value(QStringLiteral("runs")).toInt(), 12);
        QCOMPARE(a.value(QStringLiteral("bricks")).toInt(), 3);
        QCOMPARE(a.value(QStringLiteral("totalHardness")).toInt(), 4);
        QCOMPARE(a.value(QStringLiteral("clearedRuns")).toInt(), 12); // three bricks, two hours
        QCOMPARE(a.value(QStringLiteral("clearedShare")).toDouble(), 1.0);
        QCOMPARE(a.value(QStringLiteral("hardnessRemovedShare")).toDouble(), 1.0);
        // The median number of hits equals the total hardness here, 4.
        QCOMPARE(a.value(QStringLiteral("medianHits")).toDouble(), 4.0);
        QCOMPARE(a.value(QStringLiteral("player")).toString(), QStringLiteral("casual"));
        // The default time limit is 7200 seconds, shown as 2:00:00 in the text form.
        QCOMPARE(a.value(QStringLiteral("timeLimitSeconds")).toDouble(), 7200.0);
        const double p10 = a.value(QStringLiteral("p10ClearSeconds")).toDouble();
        const double median = a.value(QStringLiteral("medianClearSeconds")).toDouble();
        const double p90 = a.value(QStringLiteral("p90ClearSeconds")).toDouble();
        // The quantiles must be positive and in order: 10% ≤ median ≤ 90%.
        QVERIFY(p10 > 0 && median >= p10 && p90 >= median);
        QVERIFY(a.value(QStringLiteral("lastTenthSeconds")).toDouble() > 0);
        QVERIFY(a.value(QStringLiteral("ballsLostPerMinute")).isDouble());

        // The same arguments must give byte-identical output.
        const ToolRun again = RunTool(args, dir->path());
        QCOMPARE(again.out, first.out);
        QStringList otherSeed = args;
        // 18446744073709551615 is the largest unsigned 64-bit number, and it is accepted as a
        // seed.
        otherSeed << QStringLiteral("--seed") << QStringLiteral("18446744073709551615");
        const ToolRun other = RunTool(otherSeed, dir->path());
        QCOMPARE(other.status, 0);
        // The other seed changes at least one figure.
        QVERIFY(Lines(other.out)[0] != lines[0]);

        const ToolRun text = RunTool({QStringLiteral("simulate"), QStringLiteral("--runs"),
                                      QStringLiteral("12"), QStringLiteral("three.DAT")},
                                     dir->path());
        QCOMPARE(text.status, 0);
        // The text form has a heading line, the clear counts, then the line of clear times.
        QVERIFY2(text.out.startsWith("three.DAT: 12 runs, casual player, normal preset, 3 balls, "
                                     "seed 0, time limit 2:00:00\n  cleared: 12 of 12 (100.0%)\n"
                                     "  not cleared: game over 0 of 12 (0.0%), time limit 0 of 12 "
                                     "(0.0%)\n  time to clear: 10% "),
                 text.out.constData());
        // Every run cleared: the median of those that did is the median.
        const auto tenths = static_cast<long long>(median * 10);
        // The median printed as m:ss.t, with tenths cut, not rounded. For example 75.38 s gives
        // tenths = 753, so 753 / 600 = 1 minute, 753 / 10 % 60 = 15 seconds, 753 % 10 = 3, which
        // is "1:15.3".
        const QByteArray clock = QByteArray::number(tenths / 600) + ':' +
                                 QByteArray::number(tenths / 10 % 60).rightJustified(2, '0') + '.' +
                                 QByteArray::number(tenths % 10);
        QVERIFY2(text.out.contains("; median of the runs that cleared " + clock + '\n'),
                 text.out.constData());
        // Every run cleared, so all 4 points of hardness in 3 bricks were removed.
        QVERIFY(text.out.contains("  hardness removed: 100.0% of 4 in 3 bricks\n"));
    }

    // One run and one brick are named in the singular, and a time limit
    // shows to the millisecond, never as 0:00.0.
    void simulateSaysWhatItPlayed() {
        // One brick of hardness 1.
        file(QStringLiteral("one.DAT"), StageText({{0, Placed(0, 1)}}));
        // Each limit is shown only to the digits it has: 0.001 gives 0:00.001, 90.25 gives
        // 1:30.25, 3600.5 gives 1:00:00.5, and 36000 gives 10:00:00.
        for (const auto& [limit, shown] :
             {std::pair{"0.001", "0:00.001"}, std::pair{"90.25", "1:30.25"},
              std::pair{"3600.5", "1:00:00.5"}, std::pair{"36000", "10:00:00"}}) {
            const ToolRun run = RunTool({QStringLiteral("simulate"), QStringLiteral("--runs"),
                                         QStringLiteral("1"), QStringLiteral("--time-limit"),
                                         QLatin1String(limit), QStringLiteral("one.DAT")},
                                        dir->path());
            QCOMPARE(run.status, 0);
            // "1 run", not "1 runs".
            QVERIFY2(run.out.startsWith(QByteArray("one.DAT: 1 run, casual player, normal preset, "
                                                   "3 balls, seed 0, time limit ") +
                                        shown + '\n'),
                     run.out.constData());
            // "1 brick", not "1 bricks".
            QVERIFY2(run.out.contains(" in 1 brick\n"), run.out.constData());
        }
    }

    // A run that did not clear counts as beyond the limit: on a stage that no
    // run clears, no quantile shows a time below the limit.
    void simulateCountsTheRunsThatDidNotClear() {
        // Twelve bricks of hardness 31 fill row 0. Within 5 seconds no run clears them.
        QList<QPair<int, QByteArray>> band;
        for (int k = 0; k < 12; ++k)
            band.append({k, Placed(k, 31)});
        file(QStringLiteral("hard.DAT"), StageText(band));
        // Four runs with a 5-second limit.
        const QStringList args{QStringLiteral("simulate"), QStringLiteral("--runs"),
                               QStringLiteral("4"),        QStringLiteral("--time-limit"),
                               QStringLiteral("5"),        QStringLiteral("hard.DAT")};
        const ToolRun text = RunTool(args, dir->path());
        QCOMPARE(text.status, 0);
        // With no run cleared, each quantile is shown as "> 0:05.0", and the median of the runs
        // that cleared is "none".
        QVERIFY2(text.out.contains("  cleared: 0 of 4 (0.0%)\n  not cleared: game over 0 of 4 "
                                   "(0.0%), time limit 4 of 4 (100.0%)\n  time to clear: 10% > "
                                   "0:05.0, median > 0:05.0, 90% > 0:05.0; median of the runs "
                                   "that cleared none, no run cleared\n"),
                 text.out.constData());
        // args.mid(1) drops "simulate", so --json can go directly after it.
        const ToolRun json =
            RunTool(QStringList{QStringLiteral("simulate"), QStringLiteral("--json")} + args.mid(1),
                    dir->path());
        QCOMPARE(json.status, 0);
        const QJsonObject o = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(o.value(QStringLiteral("clearedShare")).toDouble(), 0.0);
        QCOMPARE(o.value(QStringLiteral("gameOverShare")).toDouble(), 0.0);
        QCOMPARE(o.value(QStringLiteral("timeLimitShare")).toDouble(), 1.0);
        // The time keys are present but null, not left out.
        for (const char* key : {"p10ClearSeconds", "medianClearSeconds", "p90ClearSeconds",
                                "lastTenthSeconds", "medianClearSecondsOfCleared"})
            QVERIFY2(o.contains(QLatin1String(key)) && o.value(QLatin1String(key)).isNull(), key);
        // Some hardness was removed, but not all of it.
        const double removed = o.value(QStringLiteral("hardnessRemovedShare")).toDouble();
        QVERIFY2(removed > 0 && removed < 1, QByteArray::number(removed).constData());

        // Several stages: one row each, in order, under one heading.
        file(QStringLiteral("one.DAT"), StageText({{0, Placed(0, 1)}}));
        // Two stages switch to the table form: a heading of settings, a row of column names, then
        // a row per stage.
        const ToolRun rows = RunTool(args + QStringList{QStringLiteral("one.DAT")}, dir->path());
        QCOMPARE(rows.status, 0);
        const QList<QByteArray> lines = Lines(rows.out);
        QCOMPARE(lines.size(), 4);
        // The heading gives the settings once for the whole table.
        QCOMPARE(lines[0], QByteArray("casual player, normal preset, 3 balls, 4 runs per stage, "
                                      "seed 0, time limit 0:05.0"));
        QVERIFY2(lines[1].startsWith("stage     cleared  game over  time limit  10%         median "
                                     "     90%         med. cleared  lost/min  "),
                 lines[1].constData());
        // simplified() squeezes the column padding, so the hard stage's row can be compared as
        // words. The figures come from the JSON run.
        QCOMPARE(lines[2].simplified(),
                 "hard.DAT: 0.0% 0.0% 100.0% > 0:05.0 > 0:05.0 > 0:05.0 - " +
                     QByteArray::number(o.value(QStringLiteral("ballsLostPerMinute")).toDouble(),
                                        'f', 2) +
                     ' ' + QByteArray::number(100 * removed, 'f', 1) + "% -");
        // "one.DAT:" is 8 characters and two spaces follow it, so index 10 must be the first
        // character of its first figure.
        QVERIFY2(lines[3].startsWith("one.DAT:  ") && lines[3][10] != ' ', lines[3].constData());
    }

    // The players: an expert clears one brick in a top corner in seconds; a
    // casual player loses more balls than an expert on a band of bricks.
    void simulatePlayers() {
        // Slot 11 is column 11, row 0, at (330, 0): the top right corner.
        file(QStringLiteral("corner.DAT"), StageText({{11, Placed(11, 1)}}));
        QList<QPair<int, QByteArray>> band;
        // Slots 60 to 71 fill row 5, at y 50.
        for (int k = 60; k < 72; ++k)
            band.append({k, Placed(k, 2)});
        file(QStringLiteral("band.DAT"), StageText(band));
        // A failed run only logs its standard error. The empty object it then returns gives 0 for
        // every figure, so the checks that follow fail.
        auto figures = [this](const QString& player, const QString& stage) {
            const ToolRun run = RunTool({QStringLiteral("simulate"), QStringLiteral("--json"),
                                         QStringLiteral("--runs"), QStringLiteral("16"),
                                         QStringLiteral("--time-limit"), QStringLiteral("600"),
                                         QStringLiteral("--player"), player, stage},
                                        dir->path());
            if (run.status != 0)
                qWarning("%s", run.err.constData());
            return QJsonDocument::fromJson(run.out).object();
        };
        const QJsonObject corner = figures(QStringLiteral("expert"), QStringLiteral("corner.DAT"));
        QCOMPARE(corner.value(QStringLiteral("player")).toString(), QStringLiteral("expert"));
        QCOMPARE(corner.value(QStringLiteral("clearedShare")).toDouble(), 1.0);
        const double median = corner.value(QStringLiteral("medianClearSeconds")).toDouble();
        // The expert's median time to clear must be under ten seconds.
        QVERIFY2(median > 0 && median < 10, QByteArray::number(median).constData());
        const double expertLost = figures(QStringLiteral("expert"), QStringLiteral("band.DAT"))
                                      .value(QStringLiteral("ballsLostPerMinute"))
                                      .toDouble();
        const double casualLost = figures(QStringLiteral("casual"), QStringLiteral("band.DAT"))
                                      .value(QStringLiteral("ballsLostPerMinute"))
                                      .toDouble();
        // The casual player must lose balls on the band, and more per minute than the expert.
        QVERIFY2(casualLost > 0 && casualLost > expertLost,
                 QByteArray::number(casualLost) + " against " + QByteArray::number(expertLost));
        const ToolRun random = RunTool({QStringLiteral("simulate"), QStringLiteral("--runs"),
                                        QStringLiteral("2"), QStringLiteral("--player"),
                                        QStringLiteral("random"), QStringLiteral("corner.DAT")},
                                       dir->path());
        QCOMPARE(random.status, 0);
        // The random player is accepted and named in the heading.
        QVERIFY(random.out.startsWith("corner.DAT: 2 runs, random player, normal preset"));
    }

    // A team's loop: simulate --record writes a player's games, fit makes a
    // player file of them, and simulate --player-file plays it, one row per
    // file. Broken recordings and player files are refused by name and line.
    void fitAndPlayerFiles() {
        // Slots 24 to 59 fill rows 2 to 4 with 36 bricks of hardness 30.
        QList<QPair<int, QByteArray>> wall;
        for (int k = 24; k < 60; ++k)
            wall.append({k, Placed(k, 30)});
        file(QStringLiteral("wall.DAT"), StageText(wall));
        // Two recorded runs of the default casual player, with unlimited balls and a 200-second
        // limit.
        const ToolRun recorded = RunTool({QStringLiteral("simulate"), QStringLiteral("--runs"),
                                          QStringLiteral("2"), QStringLiteral("--time-limit"),
                                          QStringLiteral("200"), QStringLiteral("--balls"),
                                          QStringLiteral("unlimited"), QStringLiteral("--record"),
                                          QStringLiteral("plays"), QStringLiteral("wall.DAT")},
                                         dir->path());
        QCOMPARE(recorded.status, 0);
        // Each recording is named after the stage's base name, the player and a four-digit run
        // number.
        QCOMPARE(Entries(path(QStringLiteral("plays"))),
                 (QStringList{QStringLiteral("wall-casual-0001.play"),
                              QStringLiteral("wall-casual-0002.play")}));

        // fit reads every recording in the folder, with 20 resamples, and writes anna.json.
        const ToolRun fit =
            RunTool({QStringLiteral("fit"), QStringLiteral("plays"), QStringLiteral("--resamples"),
                     QStringLiteral("20"), QStringLiteral("-o"), QStringLiteral("anna.json")},
                    dir->path());
        QCOMPARE(fit.status, 0);
        QVERIFY2(fit.out.startsWith("fitted to 2 games, "), fit.out.constData());
        // In the regex " +" means one or more spaces, so the line is reactionSeconds, padding,
        // then a value starting 0.2 or 0.3 and an interval.
        QVERIFY2(QString::fromUtf8(fit.out).contains(QRegularExpression(
                     QStringLiteral("\n  reactionSeconds +0\\.[23][0-9]* \\(90% interval "))),
                 fit.out.constData());
        const QJsonObject anna = QJsonDocument::fromJson(Contents(path("anna.json"))).object();
        // The player's name is expected to be the output file's base name.
        QCOMPARE(anna.value(QStringLiteral("name")).toString(), QStringLiteral("anna"));
        QCOMPARE(anna.value(QStringLiteral("games")).toInt(), 2);
        const double reaction = anna.value(QStringLiteral("parameters"))
                                    .toObject()
                                    .value(QStringLiteral("reactionSeconds"))
                                    .toDouble();
        // The recordings are of the casual player, so the fitted reaction time must be within 0.03
        // s of its parameter.
        QVERIFY2(std::abs(reaction - CasualParameters.reactionSeconds) < 0.03,
                 QByteArray::number(reaction).constData());
        const QJsonArray bounds = anna.value(QStringLiteral("intervals"))
                                      .toObject()
                                      .value(QStringLiteral("reactionSeconds"))
                                      .toArray();
        // The 90% interval must have two bounds around the estimate.
        QVERIFY(bounds.size() == 2 && bounds[0].toDouble() <= reaction &&
                reaction <= bounds[1].toDouble());

        // Two testers: one row each.
        QByteArray bob = Contents(path("anna.json"));
        // The text replacement depends on the written JSON spelling "\"name\": \"anna\"" exactly,
        // spacing included.
        bob.replace("\"name\": \"anna\"", "\"name\": \"bob\"");
        file(QStringLiteral("bob.json"), bob);
        file(QStringLiteral("one.DAT"), StageText({{0, Placed(0, 1)}}));
        // Each --player-file adds a player, and each player gives one row per stage.
        const ToolRun played =
            RunTool({QStringLiteral("simulate"), QStringLiteral("--json"), QStringLiteral("--runs"),
                     QStringLiteral("3"), QStringLiteral("--player-file"),
                     QStringLiteral("anna.json"), QStringLiteral("--player-file"),
                     QStringLiteral("bob.json"), QStringLiteral("one.DAT")},
                    dir->path());
        QCOMPARE(played.status, 0);
        const QList<QByteArray> rows = Lines(played.out);
        QCOMPARE(rows.size(), 2);
        // Rows follow the order of the --player-file options.
        QCOMPARE(QJsonDocument::fromJson(rows[0]).object().value(QStringLiteral("player")),
                 QJsonValue(QStringLiteral("anna")));
        QCOMPARE(QJsonDocument::fromJson(rows[1]).object().value(QStringLiteral("player")),
                 QJsonValue(QStringLiteral("bob")));

        // What is not a player file or not a recording.
        QByteArray slow = Contents(path("anna.json"));
        // A minus sign put before the value makes the reaction time negative, which must be
        // refused.
        slow.replace("\"reactionSeconds\": ", "\"reactionSeconds\": -");
        file(QStringLiteral("slow.json"), slow);
        // A stage file given as a player file must be refused too.
        for (const QString& broken : {QStringLiteral("slow.json"), QStringLiteral("wall.DAT")}) {
            const ToolRun refused =
                RunTool({QStringLiteral("simulate"), QStringLiteral("--player-file"), broken,
                         QStringLiteral("one.DAT")},
                        dir->path());
            // Refused by name: status 2, a message starting with the file's name, and nothing on
            // the standard output.
            QCOMPARE(refused.status, 2);
            QVERIFY2(refused.err.startsWith(broken.toUtf8() + ": error: "),
                     refused.err.constData());
            QCOMPARE(refused.out, QByteArray());
        }
        // The fuzz seeds of player files: three players (one with a hand's
        // movement time), the rest refused.
        const QDir seeds(QStringLiteral(DOVRANE_PLAYERS_CORPUS));
        const QStringList seedFiles = seeds.entryList(QDir::Files, QDir::Name);
        // At least eight seeds, so that more than the three players are refused.
        QVERIFY(seedFiles.size() >= 8);
        for (const QString& seed : seedFiles) {
            const ToolRun run = RunTool({QStringLiteral("simulate"), QStringLiteral("--runs"),
                                         QStringLiteral("1"), QStringLiteral("--player-file"),
                                         seeds.filePath(seed), QStringLiteral("one.DAT")},
                                        dir->path());
            // Only these three seed names are players.
            const bool player = seed == QLatin1String("anna.json") ||
                                seed == QLatin1String("unlimited.json") ||
                                seed == QLatin1String("hand.json");
            QVERIFY2(run.status == (player ? 0 : 2), qPrintable(seed + u' ' + run.err));
            // A refused seed gives exactly one line on the standard error, and an accepted one
            // gives none.
            QCOMPARE(Lines(run.err).size(), player ? 0 : 1);
        }
        // The recording is cut right after its first line that reads "play": 6 is the length of
        // "\nplay\n".
        QByteArray cut = Contents(path("plays/wall-casual-0001.play"));
        cut.truncate(cut.indexOf("\nplay\n") + 6);
        file(QStringLiteral("cut.play"), cut);
        // One cut recording and one whole one.
        const ToolRun partly = RunTool({QStringLiteral("fit"), QStringLiteral("cut.play"),
                                        QStringLiteral("plays/wall-casual-0002.play"),
                                        QStringLiteral("-o"), QStringLiteral("part.json")},
                                       dir->path());
        // The broken recording makes the status 2, but fit still writes its result from the good
        // one.
        QCOMPARE(partly.status, 2);
        QVERIFY2(partly.err.startsWith("cut.play:"), partly.err.constData());
        QVERIFY2(partly.err.contains(": error: "), partly.err.constData());
        // "1 game", in the singular.
        QVERIFY2(partly.out.startsWith("fitted to 1 game, "), partly.out.constData());
        // Two minutes are too few for some: said per parameter.
        QVERIFY2(partly.out.contains("needed); the casual player's value is kept"),
                 partly.out.constData());
    }

    // Balls run out: with one ball a casual player's runs on a band of hard
    // bricks end in game over, and the report says why the runs ended; with
    // unlimited balls none does.
    void simulateBalls() {
        // Twelve bricks of hardness 30 fill row 5.
        QList<QPair<int, QByteArray>> band;
        for (int k = 60; k < 72; ++k)
            band.append({k, Placed(k, 30)});
        file(QStringLiteral("band.DAT"), StageText(band));
        // Six runs, a 300-second limit and the hard preset. Only the number of balls varies.
        auto figures = [this](const QString& balls) {
            const ToolRun run = RunTool(
                {QStringLiteral("simulate"), QStringLiteral("--json"), QStringLiteral("--runs"),
                 QStringLiteral("6"), QStringLiteral("--time-limit"), QStringLiteral("300"),
                 QStringLiteral("--preset"), QStringLiteral("hard"), QStringLiteral("--balls"),
                 balls, QStringLiteral("band.DAT")},
                dir->path());
            if (run.status != 0)
                qWarning("%s", run.err.constData());
            return QJsonDocument::fromJson(run.out).object();
        };
        const QJsonObject one = figures(QStringLiteral("1"));
        QCOMPARE(one.value(QStringLiteral("balls")).toInt(), 1);
        // With one ball every run ends in game over, so no run reaches the time limit or clears.
        QCOMPARE(one.value(QStringLiteral("gameOverShare")).toDouble(), 1.0);
        QCOMPARE(one.value(QStringLiteral("timeLimitShare")).toDouble(), 0.0);
        QCOMPARE(one.value(QStringLiteral("clearedShare")).toDouble(), 0.0);
        // One ball lost in each run, however long it lasted.
        QVERIFY(one.value(QStringLiteral("ballsLostPerMinute")).toDouble() > 0);
        // With unlimited balls, "balls" is the string "unlimited" in the JSON, not a number.
        const QJsonObject endless = figures(QStringLiteral("unlimited"));
        QCOMPARE(endless.value(QStringLiteral("balls")).toString(), QStringLiteral("unlimited"));
        QCOMPARE(endless.value(QStringLiteral("gameOverShare")).toDouble(), 0.0);
        // No run ends in game over, so every run either clears or reaches the limit.
        QCOMPARE(endless.value(QStringLiteral("clearedShare")).toDouble() +
                     endless.value(QStringLiteral("timeLimitShare")).toDouble(),
                 1.0);
        const ToolRun text = RunTool({QStringLiteral("simulate"), QStringLiteral("--runs"),
                                      QStringLiteral("2"), QStringLiteral("--balls"),
                                      QStringLiteral("unlimited"), QStringLiteral("band.DAT")},
                                     dir->path());
        // The heading says "unlimited balls".
        QVERIFY2(text.out.startsWith("band.DAT: 2 runs, casual player, normal preset, unlimited "
                                     "balls, seed 0"),
                 text.out.constData());
    }

    // A preset sets the rules; each setting given replaces the preset's.
    void simulateSettings_data() {
        // The preset and setting options given.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<double>>("settings"); // speed, speed-up, cap, paddle, balls
        // The part of the heading expected after "casual player, ".
        QTest::addColumn<QByteArray>("shown");
        // Normal: 300 px/s, no speed-up, cap 1x, a 60 px paddle and 3 balls.
        QTest::newRow("default") << QStringList{} << QList<double>{300, 0, 1, 60, 3}
                                 << QByteArray("normal preset, 3 balls");
        QTest::newRow("easy") << QStringList{QStringLiteral("--preset"), QStringLiteral("easy")}
                              << QList<double>{240, 0, 1, 80, 5}
                              << QByteArray("easy preset, 5 balls");
        QTest::newRow("hard") << QStringList{QStringLiteral("--preset"), QStringLiteral("hard")}
                              << QList<double>{360, 0.02, 1.5, 48, 3}
                              << QByteArray("hard preset, 3 balls");
        // A setting that differs from the preset replaces the preset's name in the heading with
        // the settings spelt out.
        QTest::newRow("hard, a wider paddle")
            << QStringList{QStringLiteral("--preset"), QStringLiteral("hard"),
                           QStringLiteral("--paddle-width"), QStringLiteral("100")}
            << QList<double>{360, 0.02, 1.5, 100, 3}
            << QByteArray(
                   "ball 360 px/s, +2% per paddle contact up to 1.5x, paddle 100 px, 3 balls");
        // --speed-up 5 is 5 percent, so 0.05 in the JSON.
        QTest::newRow("speed-up and cap")
            << QStringList{QStringLiteral("--speed-up"), QStringLiteral("5"),
                           QStringLiteral("--speed-cap"), QStringLiteral("2")}
            << QList<double>{300, 0.05, 2, 60, 3}
            << QByteArray("ball 300 px/s, +5% per paddle contact up to 2x, paddle 60 px, 3 balls");
        QTest::newRow("a faster ball")
            << QStringList{QStringLiteral("--ball-speed"), QStringLiteral("450")}
            << QList<double>{450, 0, 1, 60, 3}
            << QByteArray("ball 450 px/s, no speed-up, paddle 60 px, 3 balls");
        // The easy preset's speed and paddle with 3 balls is still named "easy preset, 3 balls":
        // the number of balls does not change the name.
        QTest::newRow("the easy preset spelt out")
            << QStringList{QStringLiteral("--ball-speed"), QStringLiteral("240"),
                           QStringLiteral("--paddle-width"), QStringLiteral("80")}
            << QList<double>{240, 0, 1, 80, 3} << QByteArray("easy preset, 3 balls");
        QTest::newRow("hard with one ball")
            << QStringList{QStringLiteral("--preset"), QStringLiteral("hard"),
                           QStringLiteral("--balls"), QStringLiteral("1")}
            << QList<double>{360, 0.02, 1.5, 48, 1} << QByteArray("hard preset, 1 ball");
        QTest::newRow("nine balls")
            << QStringList{QStringLiteral("--balls"), QStringLiteral("9")}
            << QList<double>{300, 0, 1, 60, 9} << QByteArray("normal preset, 9 balls");
    }

    void simulateSettings() {
        QFETCH(QStringList, args);
        QFETCH(QList<double>, settings);
        QFETCH(QByteArray, shown);
        // One brick of hardness 1 is enough for the settings to be reported.
        file(QStringLiteral("one.DAT"), StageText({{0, Placed(0, 1)}}));
        const QStringList common{QStringLiteral("simulate"), QStringLiteral("--runs"),
                                 QStringLiteral("2"), QStringLiteral("--time-limit"),
                                 QStringLiteral("30")};
        const ToolRun json = RunTool(
            common + args + QStringList{QStringLiteral("--json"), QStringLiteral("one.DAT")},
            dir->path());
        QCOMPARE(json.status, 0);
        const QJsonObject o = QJsonDocument::fromJson(json.out).object();
        // balls is read as a double so that all five settings fit in one list.
        const QList<double> got{o.value(QStringLiteral("ballSpeed")).toDouble(),
                                o.value(QStringLiteral("speedUp")).toDouble(),
                                o.value(QStringLiteral("speedCap")).toDouble(),
                                o.value(QStringLiteral("paddleWidth")).toDouble(),
                                o.value(QStringLiteral("balls")).toDouble()};
        QCOMPARE(got, settings);
        const ToolRun text =
            RunTool(common + args + QStringList{QStringLiteral("one.DAT")}, dir->path());
        // The text heading must match the row's shown part.
        QVERIFY2(text.out.startsWith("one.DAT: 2 runs, casual player, " + shown + ", seed 0"),
                 text.out.constData());
    }

    // --cache keeps each stage's figures in $XDG_CACHE_HOME/dovrane, private
    // to the user, and takes them from there when the same games come again;
    // a broken entry is played again and replaced; a folder it must not use
    // is warned about, and every stage is played.
    void simulateCache() {
        // Two bricks, so the stage has something to play.
        file(QStringLiteral("one.DAT"), StageText({{0, Placed(0, 1)}, {5, Placed(5, 2)}}));
        const QString home = dir->path() + QStringLiteral("/cache");
        const QByteArray saved = qgetenv("XDG_CACHE_HOME");
        // RunTool copies systemEnvironment(), which reads the process environment at the time of
        // the call, so the child sees this cache folder.
        qputenv("XDG_CACHE_HOME", home.toUtf8());
        // The old value is put back when the test ends, however it ends.
        const auto restore = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", saved); });
        const QStringList args{QStringLiteral("simulate"), QStringLiteral("--cache"),
                               QStringLiteral("--json"),   QStringLiteral("--runs"),
                               QStringLiteral("6"),        QStringLiteral("one.DAT")};
        const ToolRun first = RunTool(args, dir->path());
        QCOMPARE(first.status, 0);
        QCOMPARE(first.err, QByteArray());
        const QString folder = home + QStringLiteral("/dovrane");
        // The cache folder must be readable, writable and searchable by its owner and by nobody
        // else. The 0x7777 mask keeps every permission flag Qt reports.
        QCOMPARE(QFileInfo(folder).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                               QFile::ExeOwner | QFile::ReadUser |
                                                               QFile::WriteUser | QFile::ExeUser);
        // One stage and one set of games give one entry.
        const QStringList entries = QDir(folder).entryList(QDir::Files);
        QCOMPARE(entries.size(), 1);
        const QString entry = folder + u'/' + entries[0];
        // The entry file is readable and writable by its owner only.
        QCOMPARE(QFileInfo(entry).permissions(),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

        // Found again: the same figures, and the entry marked as used.
        {
            QFile old(entry);
            QVERIFY(old.open(QIODevice::ReadWrite));
            // The entry's time is put far in the past, so the next hit can be seen to update it.
            QVERIFY(old.setFileTime(QDateTime::fromSecsSinceEpoch(1000000),
                                    QFileDevice::FileModificationTime));
        }
        const ToolRun again = RunTool(args, dir->path());
        QCOMPARE(again.out, first.out);
        // A hit updates the entry's modification time.
        QVERIFY(QFileInfo(entry).lastModified().toSecsSinceEpoch() > 1000000);
        // Other games, another entry.
        QCOMPARE(
            RunTool(QStringList(args).replaceInStrings(QStringLiteral("6"), QStringLiteral("7")),
                    dir->path())
                .status,
            0);
        // Seven runs are other games, so there is a second entry.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);

        // A broken entry: played again, the same figures, replaced.
        {
            QFile broken(entry);
            QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // A start that looks like an entry, then bytes that make it broken.
            broken.write("dovrane figures 1\ninput 5\nnoise");
        }
        const ToolRun replayed = RunTool(args, dir->path());
        // The broken entry is played again, with the same figures and without a message.
        QCOMPARE(replayed.out, first.out);
        QCOMPARE(replayed.err, QByteArray());
        QFile kept(entry);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The replacement is a whole entry: it ends with a line end and is longer than 200 bytes.
        QVERIFY(kept.readAll().endsWith('\n'));
        QVERIFY(kept.size() > 200);

        // A folder in its place that is a link: not used, and said so.
        QVERIFY(QDir(folder).removeRecursively());
        // A real folder for the link to point at.
        QVERIFY(QDir(home).mkdir(QStringLiteral("elsewhere")));
        // A symbolic link in the place of the cache folder.
        QVERIFY(QFile::link(home + QStringLiteral("/elsewhere"), folder));
        const ToolRun linked = RunTool(args, dir->path());
        // The figures are still played and printed.
        QCOMPARE(linked.status, 0);
        QCOMPARE(linked.out, first.out);
        // One warning names the folder and the reason.
        QCOMPARE(linked.err, folder.toUtf8() + ": warning: not used as the cache of figures: is "
                                               "a symbolic link\n");
        // Nothing was written through the link.
        QVERIFY(QDir(home + QStringLiteral("/elsewhere")).isEmpty());
    }

    // A stage with nothing to play is that file's error; a brick that the
    // ball cannot reach is warned about and left out.
    void simulateNothingToPlay() {
        // An empty stage has nothing to play.
        file(QStringLiteral("empty.DAT"), StageText());
        // X 359 with width 30: the tool reports this brick as behind the right wall.
        const QByteArray behindWall = Record(1, 0, 10, 30, 359, 0);
        file(QStringLiteral("wall.DAT"), StageText({{0, behindWall}}));
        // mixed.DAT has one unreachable brick and one that can be played.
        file(QStringLiteral("mixed.DAT"), StageText({{0, behindWall}, {1, Placed(1, 1)}}));
        const ToolRun run = RunTool(
            {QStringLiteral("simulate"), QStringLiteral("--runs"), QStringLiteral("2"),
             QStringLiteral("--time-limit"), QStringLiteral("60"), QStringLiteral("--json"),
             QStringLiteral("empty.DAT"), QStringLiteral("wall.DAT"), QStringLiteral("mixed.DAT")},
            dir->path());
        // The two errors make the status 2, but mixed.DAT is still played.
        QCOMPARE(run.status, 2);
        // One line per file in argument order. mixed.DAT's line is a warning.
        QCOMPARE(Lines(run.err),
                 (QList<QByteArray>{
                     "empty.DAT: error: nothing to play",
                     "wall.DAT: error: nothing to play: every brick is out of the ball's reach",
                     "mixed.DAT: warning: 1 brick is out of the ball's reach, behind the right "
                     "wall: not played"}));
        // Only mixed.DAT produces a JSON line.
        const QJsonObject mixed = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(mixed.value(QStringLiteral("file")).toString(), QStringLiteral("mixed.DAT"));
        // "bricks" counts the bricks played, and the unreachable one is counted separately.
        QCOMPARE(mixed.value(QStringLiteral("bricks")).toInt(), 1);
        QCOMPARE(mixed.value(QStringLiteral("bricksOutOfReach")).toInt(), 1);
    }

    // A folder stands for its stage files by name; --bricks, --heatmap and
    // --chart are written with no display, through the safe replace.
    void simulateWritesItsFiguresAndPictures() {
        // A folder of stages, a text file and a hidden stage.
        QDir(dir->path()).mkpath(QStringLiteral("set"));
        file(QStringLiteral("set/b.DAT"), StageText({{0, Placed(0, 1)}, {13, Placed(13, 2)}}));
        // ".dat" in lower case also counts as a stage.
        file(QStringLiteral("set/a.dat"), StageText({{5, Placed(5, 1, 0x000000FF)}}));
        // Not a .DAT name: the folder's stages leave it out.
        file(QStringLiteral("set/notes.txt"), "not a stage\n");
        // Hidden: the note below counts 2 stages, so it is left out too.
        file(QStringLiteral("set/.hidden.DAT"), StageText({{0, Placed(0, 1)}}));
        // chart.png holds text, not a PNG.
        file(QStringLiteral("chart.png"), "a note\n");
        const QStringList args{
            QStringLiteral("simulate"), QStringLiteral("--json"),       QStringLiteral("--runs"),
            QStringLiteral("4"),        QStringLiteral("--time-limit"), QStringLiteral("120"),
            QStringLiteral("--bricks"), QStringLiteral("bricks.csv"),   QStringLiteral("--heatmap"),
            QStringLiteral("heat.png"), QStringLiteral("--chart"),      QStringLiteral("chart.png"),
            QStringLiteral("set")};
        // chart.png holds no PNG: it is kept, the others are written.
        const ToolRun refused = RunTool(args, dir->path());
        // Status 2 because chart.png is kept. The other outputs are still written.
        QCOMPARE(refused.status, 2);
        // A folder is a set: the note says how long it took.
        QCOMPARE(Lines(refused.err).mid(1),
                 QList<QByteArray>{"chart.png: error: not a PNG file; use --overwrite to replace "
                                   "it"});
        // The note says how many stage figures were played.
        QVERIFY2(refused.err.startsWith("set: note: 2 of 2 stage figures played (1 player), the "
                                        "rest from the cache, in "),
                 refused.err.constData());
        // chart.png keeps its text.
        QCOMPARE(Contents(path(QStringLiteral("chart.png"))), QByteArray("a note\n"));

        // --overwrite lets chart.png be replaced.
        const ToolRun run = RunTool(args + QStringList{QStringLiteral("--overwrite")}, dir->path());
        QCOMPARE(run.status, 0);
        // Only the note remains on the standard error.
        QCOMPARE(Lines(run.err).size(), 1);
        QVERIFY(run.err.startsWith("set: note: "));
        // A line per stage, and one for the set.
        const QList<QByteArray> lines = Lines(run.out);
        // Two stages sorted by name (a.dat before b.DAT), then the set's own line.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(QJsonDocument::fromJson(lines[2]).object().value(QStringLiteral("set")),
                 QStringLiteral("set"));
        QCOMPARE(QJsonDocument::fromJson(lines[0]).object().value(QStringLiteral("file")),
                 QStringLiteral("set/a.dat"));
        QCOMPARE(QJsonDocument::fromJson(lines[1]).object().value(QStringLiteral("file")),
                 QStringLiteral("set/b.DAT"));

        // A header and one row per brick: a's slot 5 and b's slots 0 and 13.
        const QList<QByteArray> csv = Lines(Contents(path(QStringLiteral("bricks.csv"))));
        QCOMPARE(csv.size(), 4);
        QCOMPARE(csv[0], QByteArray("file,slot,column,row,hardness,fellShare,medianFallSeconds"));
        // Slot 5 is column 5, row 0, hardness 1, and fell in every run.
        QVERIFY2(csv[1].startsWith("set/a.dat,5,5,0,1,1,"), csv[1].constData());
        QVERIFY2(csv[2].startsWith("set/b.DAT,0,0,0,1,1,"), csv[2].constData());
        QVERIFY2(csv[3].startsWith("set/b.DAT,13,1,1,2,1,"), csv[3].constData());
        // The last field, medianFallSeconds, must be above 0 in every row.
        for (const QByteArray& row : csv.mid(1))
            QVERIFY2(row.split(',').last().toDouble() > 0, row.constData());

        const QImage heat(path(QStringLiteral("heat.png")));
        // 361 + 16 = 377 wide (8 px on each side). The height is 8 + 2 × (20 + 401 + 8) + 56 =
        // 922: one panel per stage, each of 20 + 401 + 8 px.
        QCOMPARE(heat.size(), QSize(361 + 16, 8 + 2 * (20 + 401 + 8) + 56));
        // b's bricks are tinted over their colour; the background is not.
        const QImage plain = RenderStage(ReadText(Contents(path(QStringLiteral("set/b.DAT")))));
        // b is the second panel: 8 + 20 + 401 + 8 brings it below a's panel, and 20 more skips its
        // title, so y = 457 at x = 8.
        const QPoint bOrigin(8, 8 + 20 + 401 + 8 + 20);
        // (15, 5) is inside slot 0's 30 x 10 brick, so the pixel is tinted.
        QVERIFY(heat.pixel(bOrigin + QPoint(15, 5)) != plain.pixel(15, 5));
        // (200, 300) is background, the same as in the plain picture.
        QCOMPARE(heat.pixel(bOrigin + QPoint(200, 300)), plain.pixel(200, 300));
        const QImage chart(path(QStringLiteral("chart.png")));
        // The chart is 720 x 400.
        QCOMPARE(chart.size(), QSize(720, 400));
        // Every run of both stages cleared: the clear rate's points stand at
        // 100 %, the top grid line, over each stage's place along the plot.
        for (const int x : {224, 520})
            QCOMPARE(QColor(chart.pixel(x, 51)), QColor(220, 110, 20));

        // An output never replaces an input, and a folder with no stage is
        // a usage error.
        const ToolRun overInput = RunTool({QStringLiteral("simulate"), QStringLiteral("--bricks"),
                                           QStringLiteral("set/b.DAT"), QStringLiteral("set")},
                                          dir->path());
        // --bricks naming an input is a usage error, reported before anything is played.
        QCOMPARE(overInput.status, 2);
        QVERIFY2(overInput.err.startsWith("dovrane-stage simulate: 'set/b.DAT' would be "
                                          "overwritten by --bricks\n"),
                 overInput.err.constData());
        // An empty folder gives simulate no stage.
        QDir(dir->path()).mkpath(QStringLiteral("none"));
        const ToolRun none =
            RunTool({QStringLiteral("simulate"), QStringLiteral("none")}, dir->path());
        // A folder with no .DAT file is a usage error, so the status is 2.
        QCOMPARE(none.status, 2);
        QVERIFY(none.err.startsWith("dovrane-stage simulate: no .DAT file in the folder 'none'\n"));
    }

    // ------------------------------------------------------------ pipes

    // A FILE of - is the standard input; format writes the formatted stage
    // to the standard output and render -o - its picture.
    void pipes_data() {
        // The tool's arguments.
        QTest::addColumn<QStringList>("args");
        // Bytes sent to the tool's standard input.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out"); // "PNG": a picture of the input
        // StandardStream is "-", which stands for both the input and the output.
        const QString in = StandardStream;
        // One placed brick, clean and in form.
        const QByteArray stage = StageText({{0, Placed(0)}});
        // Readable but out of form: format rewrites it.
        const QByteArray loose = " 2 , 255,010,30,0,0\n1,0,10,30,30,0\n";
        // A word in Hardness makes the text lossy.
        const QByteArray lossy = StageText({{0, "x,0,0,0,0,0"}});
        // The standard input is named "-" in the diagnostics.
        QTest::newRow("check -") << QStringList{QStringLiteral("check"), in} << lossy << 1
                                 << QByteArray("-:1:1: error: \"x\" is not a decimal integer; "
                                               "Hardness of slot 0 keeps its old value\n");
        // The whole compact JSON line for the standard input.
        QTest::newRow("check --json -")
            << QStringList{QStringLiteral("check"), QStringLiteral("--json"), in} << stage << 0
            << QByteArray("{\"diagnostics\":[],\"file\":\"-\"}\n");
        // a.DAT, written by pipes() as an empty stage, draws nothing. Naming it twice is allowed,
        // while "-" twice is an error.
        QTest::newRow("check, the input between files")
            << QStringList{QStringLiteral("check"), QStringLiteral("a.DAT"), in,
                           QStringLiteral("a.DAT")}
            << lossy << 1
            << QByteArray("-:1:1: error: \"x\" is not a decimal integer; Hardness of slot 0 "
                          "keeps its old value\n");
        // format with "-" writes the formatted text to the standard output.
        QTest::newRow("format -") << QStringList{QStringLiteral("format"), in} << loose << 0
                                  << Formatted(ReadText(loose));
        QTest::newRow("format - of a formatted stage")
            << QStringList{QStringLiteral("format"), in} << stage << 0 << stage;
        // A lossy input gives nothing on the standard output and status 2.
        QTest::newRow("format - of a lossy stage writes nothing")
            << QStringList{QStringLiteral("format"), in} << lossy << 2 << QByteArray();
        // An empty input gives nothing written and status 2.
        QTest::newRow("format - of nothing writes nothing")
            << QStringList{QStringLiteral("format"), in} << QByteArray() << 2 << QByteArray();
        // --check names the standard input as "-".
        QTest::newRow("format --check -")
            << QStringList{QStringLiteral("format"), QStringLiteral("--check"), in} << loose << 1
            << QByteArray("-\n");
        // The single input line stays as context. The 479 empty records follow as additions, each
        // 13 bytes long, so mid(0, 13 × 479) takes them, and "+" is put before each. Hence "@@
        // -1,1 +1,480 @@".
        QTest::newRow("format --diff -")
            << QStringList{QStringLiteral("format"), QStringLiteral("--diff"), in}
            << QByteArray("1,255,10,30,0,0\r\n") << 1
            << "--- -\n+++ -\n@@ -1,1 +1,480 @@\n 1,255,10,30,0,0\r\n" +
                   StageText().mid(0, 13 * 479).replace("0,0,0,0,0,0\r\n", "+0,0,0,0,0,0\r\n");
        // The CSV header, then one row whose file field is "-".
        QTest::newRow("export -") << QStringList{QStringLiteral("export"),
                                                 QStringLiteral("--format"), QStringLiteral("csv"),
                                                 in}
                                  << stage << 0 << CsvHeader() + "-,0,0,0,2,#FFFFFF,0,0,30,10\n";
        // Read from the standard input and written to the standard output: the picture of the
        // input.
        QTest::newRow("render - -o -")
            << QStringList{QStringLiteral("render"), in, QStringLiteral("-o"), in} << stage << 0
            << QByteArray("PNG");
        // Only the heading is compared, since the figures follow it.
        QTest::newRow("simulate -")
            << QStringList{QStringLiteral("simulate"), QStringLiteral("--runs"),
                           QStringLiteral("2"), in}
            << stage << 0
            << QByteArray("-: 2 runs, casual player, normal preset, 3 balls, seed 0, time limit "
                          "2:00:00\n");
    }

    // Runs one row with its input on the standard input and compares what comes out.
    void pipes() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QByteArray, out);
        // a.DAT is there for the row that names it, and for the listing check at the end.
        file(QStringLiteral("a.DAT"), StageText());
        // The input is written to the standard input, which is then closed.
        const ToolRun run = RunTool(args, dir->path(), {}, {}, input);
        QCOMPARE(run.status, status);
        // The marker "PNG" asks for a picture of the input instead of exact bytes.
        if (out == "PNG")
            QVERIFY(ShowsStage(run.out, input));
        else if (args.first() == QLatin1String("simulate"))
            QVERIFY2(run.out.startsWith(out), run.out.constData());
        else
            QCOMPARE(run.out, out);
        // A run that is not refused writes nothing to the standard error.
        QVERIFY2(status == 2 || run.err.isEmpty(), run.err.constData());
        // No file is made: a.DAT is the only name in the folder.
        QCOMPARE(Entries(dir->path()), QStringList{QStringLiteral("a.DAT")});
    }

    // Each file's report comes as soon as it and the ones before it are done:
    // here while the standard input, the last file, is still open.
    void resultsComeAsTheFilesAreDone() {
        // Hardness 31 and 32 give one warning each.
        file(QStringLiteral("a.DAT"), StageText({{0, Placed(0, 31)}}));
        file(QStringLiteral("b.DAT"), StageText({{1, Placed(1, 32)}}));
        // The test runs the process itself so that the standard input stays open while the output
        // is read.
        QProcess process;
        process.setWorkingDirectory(dir->path());
        process.start(QStringLiteral(DOVRANE_STAGE_PROGRAM),
                      {QStringLiteral("check"), QStringLiteral("a.DAT"), QStringLiteral("b.DAT"),
                       StandardStream});
        QVERIFY(process.waitForStarted());
        QByteArray early;
        QElapsedTimer timer;
        timer.start();
        // Reads for up to 20 seconds, until two lines arrive or the tool stops.
        while (Lines(early).size() < 2 && timer.elapsed() < 20000 &&
               process.state() == QProcess::Running) {
            process.waitForReadyRead(100);
            early += process.readAllStandardOutput();
        }
        // Still running: the tool is waiting for the standard input, yet has already printed the
        // first two files.
        QCOMPARE(process.state(), QProcess::Running); // still waiting for the input
        QCOMPARE(Lines(early),
                 (QList<QByteArray>{"a.DAT:1:1: warning: brick of slot 0 has hardness 31; the "
                                    "palette offers 1 to 30",
                                    "b.DAT:2:1: warning: brick of slot 1 has hardness 32; the "
                                    "palette offers 1 to 30"}));
        // The last file, with hardness 33 at slot 2. Closing the input lets the tool finish.
        process.write(StageText({{2, Placed(2, 33)}}));
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished());
        // Only warnings, so the status is 1.
        QCOMPARE(process.exitCode(), 1);
        // Only the standard input's line is left to read.
        QCOMPARE(process.readAllStandardOutput(),
                 QByteArray("-:3:1: warning: brick of slot 2 has hardness 33; the palette offers "
                            "1 to 30\n"));
    }

    // An exception out of one file's work is that file's error; the files
    // after it are still done and printed in order.
    void anExceptionIsThatFilesError() {
        // Temporary files take the place of the standard output and error.
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        QVERIFY(out && err);
        // Three names, one with a line end in it, and work that throws for it.
        const int status = stage::ForEachFile(
            {QStringLiteral("a"), QStringLiteral("b\n"), QStringLiteral("c")},
            [](const QString& f) {
                if (f.startsWith(u'b'))
                    throw std::runtime_error("the work broke");
                // The bytes in the result's first member are what the test expects on out.
                return stage::FileResult{f.toUtf8() + '\n', {}, stage::Ok};
            },
            stage::Files::AtOnce, out, err);
        // Reads back up to 4096 bytes from the start, then closes the file.
        auto text = [](FILE* f) {
            std::rewind(f);
            QByteArray bytes(4096, 0);
            bytes.resize(static_cast<qsizetype>(std::fread(bytes.data(), 1, 4096, f)));
            std::fclose(f);
            return bytes;
        };
        // One file failing makes the whole status Failed.
        QCOMPARE(status, int(stage::Failed));
        // a and c are still printed, in order.
        QCOMPARE(text(out), QByteArray("a\nc\n"));
        // The name's line end is written as \x0A, and "stopped: " precedes the exception's text.
        QCOMPARE(text(err), QByteArray("b\\x0A: error: stopped: the work broke\n"));
    }

    // However many files, only a window of them is in work or waiting to be
    // printed at any time; the output stays in argument order.
    void filesInWorkStayWithinAWindow() {
        // 300 names, far more than the window of files in work.
        QStringList files;
        for (int i = 0; i < 300; ++i)
            files << QString::number(i);
        // Atomic, since the work function may run on several threads at once.
        std::atomic<int> started{0};
        int startedWhileTheFirstWaited = 0;
        FILE* out = std::tmpfile();
        QVERIFY(out);
        const int status = stage::ForEachFile(
            files,
            [&](const QString& f) {
                ++started;
                // File "0" waits 300 ms before counting how many files had started, while its own
                // output holds back everything after it.
                if (f == QLatin1String("0")) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    startedWhileTheFirstWaited = started.load();
                }
                return stage::FileResult{f.toUtf8() + '\n', {}, stage::Ok};
            },
            stage::Files::AtOnce, out, stderr);
        // Every file succeeds, so the status is Ok.
        QCOMPARE(status, int(stage::Ok));
        const qsizetype window = stage::FilesInWork();
        // While file 0 waited, no more files may start than the window allows.
        QVERIFY2(startedWhileTheFirstWaited <= window,
                 qPrintable(QString::number(startedWhileTheFirstWaited)));
        std::rewind(out);
        QByteArray printed(1 << 16, 0);
        printed.resize(static_cast<qsizetype>(std::fread(printed.data(), 1, 1 << 16, out)));
        std::fclose(out);
        // 0 to 299, one per line, in argument order.
        QCOMPARE(printed, files.join(u'\n').toUtf8() + '\n');
    }

    // ------------------------------------------------------------ messages

    // Every message about a file, from every command, has one shape that one
    // regular expression reads; a name with a line end in it stays on its
    // line.
    void oneDiagnosticShape() {
        // A name with no colon, an optional ":line:column", a severity, then a message that starts
        // with a character that is not a space.
        const QRegularExpression shape(
            QStringLiteral(R"(^[^:]+(:\d+:\d+)?: (error|warning|note): \S.*$)"));
        // A folder named like a stage.
        QDir(dir->path()).mkpath(QStringLiteral("folder.DAT"));
        QDir(dir->path()).mkpath(QStringLiteral("out"));
        file(QStringLiteral("bad.DAT"), StageText({{3, "2,red,10,30,90,0"}}));
        // Hardness 31, and slot 1 at x 35, not at its corner (30, 0).
        file(QStringLiteral("odd.DAT"), StageText({{0, Placed(0, 31)}, {1, "2,0,10,30,35,0"}}));
        // Not a stage.
        file(QStringLiteral("list.txt"), "milk\neggs, 10\n");
        // A name with a line end.
        file(QStringLiteral("new\nline.DAT"), StageText({{0, "x,0,0,0,0,0"}}));
        file(QStringLiteral("loose.DAT"), "1,255,10,30,0,0\n");
        // A second hard link, so format on loose.DAT also warns about links.
        QVERIFY(::link(QFile::encodeName(path(QStringLiteral("loose.DAT"))).constData(),
                       QFile::encodeName(path(QStringLiteral("linked.DAT"))).constData()) == 0);
        // Every command also gets these six names after its own arguments.
        const QStringList files{QStringLiteral("bad.DAT"),     QStringLiteral("odd.DAT"),
                                QStringLiteral("list.txt"),    QStringLiteral("new\nline.DAT"),
                                QStringLiteral("missing.DAT"), QStringLiteral("folder.DAT")};
        // Each command and its options. The format commands name loose.DAT as well.
        const QList<QStringList> commands{
            {QStringLiteral("check")},
            {QStringLiteral("check"), QStringLiteral("--fail-on"), QStringLiteral("error")},
            {QStringLiteral("format"), QStringLiteral("--check"), QStringLiteral("loose.DAT")},
            {QStringLiteral("format"), QStringLiteral("loose.DAT")},
            {QStringLiteral("render"), QStringLiteral("-o"), QStringLiteral("out")},
            {QStringLiteral("render"), QStringLiteral("--force"), QStringLiteral("-o"),
             QStringLiteral("out")},
            {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("csv")},
            {QStringLiteral("export"), QStringLiteral("--format"), QStringLiteral("json"),
             QStringLiteral("--force")},
            {QStringLiteral("simulate"), QStringLiteral("--runs"), QStringLiteral("1"),
             QStringLiteral("--time-limit"), QStringLiteral("1")},
            {QStringLiteral("simulate"), QStringLiteral("--runs"), QStringLiteral("1"),
             QStringLiteral("--time-limit"), QStringLiteral("1"), QStringLiteral("--force")},
        };
        for (const QStringList& command : commands) {
            // simulate plays the stages in a folder.
            QStringList named = files;
            // simulate would play the folder as a set of stages, so it is left out for simulate.
            if (command.first() == QLatin1String("simulate"))
                named.removeAll(QStringLiteral("folder.DAT"));
            const ToolRun run = RunTool(command + named, dir->path());
            // missing.DAT makes every command end with 2.
            QCOMPARE(run.status, 2);
            QList<QByteArray> lines = Lines(run.err);
            // check prints its diagnostics on the standard output, so those lines are checked too.
            if (command.first() == QLatin1String("check"))
                lines += Lines(run.out);
            // At least four lines of messages per command.
            QVERIFY(lines.size() >= 4);
            for (const QByteArray& line : lines)
                QVERIFY2(shape.match(QString::fromUtf8(line)).hasMatch(),
                         (command.join(u' ') + QStringLiteral(": ") + QString::fromUtf8(line))
                             .toUtf8()
                             .constData());
            // The missing file's message, in full.
            QVERIFY(run.err.contains("missing.DAT: error: No such file or directory\n"));
            // The line end in the name is printed as \x0A, so the message stays on its line.
            QVERIFY((run.out + run.err).contains("new\\x0Aline.DAT:1:1: "));
        }
    }

    // ------------------------------------------------------------ failures

    void badArguments_data() {
        // The tool's arguments.
        QTest::addColumn<QStringList>("args");
        // The expected start of the first line on the standard error.
        QTest::addColumn<QString>("message");
        const QString s = QStringLiteral("s.DAT");
        const QString o = QStringLiteral("-o");
        // No arguments at all.
        QTest::newRow("no command") << QStringList{} << QStringLiteral("dovrane-stage: no command");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("lint"), s}
                                         << QStringLiteral("dovrane-stage: unknown command 'lint'");
        // The message is checked only as a prefix, so text after it may vary.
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
        // 0 and 9 lie outside 1 to 8, "two" is not a number, and 1.5 is not whole.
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
        // 0 and -3 are too small, 1000001 is too large, and "many" is not a number.
        for (const char* runs : {"0", "-3", "1000001", "many"})
            QTest::addRow("simulate --runs %s", runs)
                << QStringList{QStringLiteral("simulate"), QStringLiteral("--runs"),
                               QLatin1String(runs), s}
                << QStringLiteral("dovrane-stage simulate: --runs takes a whole number");
        // -1 is refused, while the simulate test accepts 18446744073709551615.
        QTest::newRow("simulate --seed -1")
            << QStringList{QStringLiteral("simulate"), QStringLiteral("--seed"),
                           QStringLiteral("-1"), s}
            << QStringLiteral("dovrane-stage simulate: --seed takes a whole number");
        QTest::newRow("simulate --time-limit 0")
            << QStringList{QStringLiteral("simulate"), QStringLiteral("--time-limit"),
                           QStringLiteral("0"), s}
            << QStringLiteral("dovrane-stage simulate: --time-limit takes seconds");
        // Names are case-sensitive: Expert, Hard and Unlimited are refused. nan is refused as a
        // speed. An empty --balls shows as ''.
        const std::pair<QStringList, const char*> simulateCases[] = {
            {{QStringLiteral("--player"), QStringLiteral("pro")},
             "--player takes expert, casual, random, not 'pro'"},
            {{QStringLiteral("--player"), QStringLiteral("Expert")},
             "--player takes expert, casual, random, not 'Expert'"},
            {{QStringLiteral("--preset"), QStringLiteral("Hard")},
             "--preset takes easy, normal or hard, not 'Hard'"},
            {{QStringLiteral("--ball-speed"), QStringLiteral("10")},
             "--ball-speed: the ball speed must be from 30 to 3000 px/s, not '10'"},
            {{QStringLiteral("--ball-speed"), QStringLiteral("nan")},
             "--ball-speed: the ball speed must be from 30 to 3000 px/s, not 'nan'"},
            {{QStringLiteral("--speed-up"), QStringLiteral("150"), QStringLiteral("--speed-cap"),
              QStringLiteral("2")},
             "--speed-up: the speed-up per paddle contact must be from 0 to 100 percent, not "
             "'150'"},
            {{QStringLiteral("--speed-cap"), QStringLiteral("0.5")},
             "--speed-cap: the speed cap must be from 1 to 10 times the ball speed, not '0.5'"},
            {{QStringLiteral("--paddle-width"), QStringLiteral("wide")},
             "--paddle-width: the paddle width must be from 6 to 360 px, not 'wide'"},
            {{QStringLiteral("--speed-up"), QStringLiteral("2")},
             "--speed-up has no effect with a speed cap of 1: give --speed-cap too"},
            {{QStringLiteral("--balls"), QStringLiteral("0")},
             "--balls takes a whole number from 1 to 9 or unlimited, not '0'"},
            {{QStringLiteral("--balls"), QStringLiteral("10")},
             "--balls takes a whole number from 1 to 9 or unlimited, not '10'"},
            {{QStringLiteral("--balls"), QStringLiteral("-1")},
             "--balls takes a whole number from 1 to 9 or unlimited, not '-1'"},
            {{QStringLiteral("--balls"), QStringLiteral("2.5")},
             "--balls takes a whole number from 1 to 9 or unlimited, not '2.5'"},
            {{QStringLiteral("--balls"), QStringLiteral("Unlimited")},
             "--balls takes a whole number from 1 to 9 or unlimited, not 'Unlimited'"},
            {{QStringLiteral("--balls"), QString()},
             "--balls takes a whole number from 1 to 9 or unlimited, not ''"},
            {{QStringLiteral("--chart"), QStringLiteral("-")},
             "--chart takes a file, not the standard output"},
            {{QStringLiteral("--heatmap"), QStringLiteral("x.png"), QStringLiteral("--chart"),
              QStringLiteral("./x.png")},
             "--heatmap and --chart would both write './x.png'"},
        };
        // The row is named after its options, and every message starts with "dovrane-stage
        // simulate: ".
        for (const auto& [options, message] : simulateCases)
            QTest::addRow("simulate %s", qPrintable(options.join(u' ')))
                << QStringList{QStringLiteral("simulate")} + options + QStringList{s}
                << QStringLiteral("dovrane-stage simulate: ") + QLatin1String(message);
        QTest::newRow("check --fail-on fatal")
            << QStringList{QStringLiteral("check"), QStringLiteral("--fail-on"),
                           QStringLiteral("fatal"), s}
            << QStringLiteral("dovrane-stage check: --fail-on takes error or warning, not 'fatal'");
        // The standard input can be named only once.
        QTest::newRow("the standard input twice")
            << QStringList{QStringLiteral("check"), QStringLiteral("-"), QStringLiteral("-")}
            << QStringLiteral("dovrane-stage check: the standard input (-) can be read only once");
        QTest::newRow("-o - with several files")
            << QStringList{QStringLiteral("render"), s, s, o, QStringLiteral("-")}
            << QStringLiteral("dovrane-stage render: -o - (the standard output) takes one stage "
                              "file");
        QTest::newRow("the standard input into a folder")
            << QStringList{QStringLiteral("render"), QStringLiteral("-"), o, QStringLiteral(".")}
            << QStringLiteral("dovrane-stage render: the picture of the standard input needs -o "
                              "FILE or -o -");
        // Without "--", -dash.DAT is read as short options, one per letter. The message says where
        // the name goes.
        QTest::newRow("a file named like options")
            << QStringList{QStringLiteral("check"), QStringLiteral("-dash.DAT")}
            << QStringLiteral("dovrane-stage check: Unknown options: d, a, s, ., D, A, T. (a file "
                              "whose name starts with '-' goes after '--': dovrane-stage check -- "
                              "-dash.DAT)");
        // 0.0005 is below one millisecond.
        QTest::newRow("simulate --time-limit below a millisecond")
            << QStringList{QStringLiteral("simulate"), QStringLiteral("--time-limit"),
                           QStringLiteral("0.0005"), s}
            << QStringLiteral("dovrane-stage simulate: --time-limit takes seconds from 0.001 to "
                              "10000000, not '0.0005'");
        QTest::newRow("export --format xml")
            << QStringList{QStringLiteral("export"), QStringLiteral("--format"),
                           QStringLiteral("xml"), s}
            << QStringLiteral("dovrane-stage export: unknown format 'xml'");
    }

    // Runs each bad argument list and checks the status, the two-line message and that nothing was
    // written.
    void badArguments() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // s.DAT exists, so only the arguments are wrong.
        file(QStringLiteral("s.DAT"), StageText());
        const ToolRun run = RunTool(args, dir->path());
        // Status 2 and nothing on the standard output.
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QByteArray());
        const QList<QByteArray> lines = Lines(run.err);
        // The message, then a hint that starts "Try 'dovrane-stage".
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(message.toUtf8()), lines[0].constData());
        QVERIFY(lines[1].startsWith("Try 'dovrane-stage"));
        // Nothing is written in the folder.
        QCOMPARE(Entries(dir->path()), QStringList{QStringLiteral("s.DAT")});
    }

    // --help and the manual page name every option of every command.
    void helpAndVersion() {
        // -v and --version, before or after the command, print the version.
        for (const QStringList& args :
             {QStringList{QStringLiteral("--version")}, QStringList{QStringLiteral("-v")},
              QStringList{QStringLiteral("-v"), QStringLiteral("check"), QStringLiteral("x")},
              QStringList{QStringLiteral("check"), QStringLiteral("-v")},
              QStringList{QStringLiteral("render"), QStringLiteral("--version"),
                          QStringLiteral("x")}}) {
            // The version is printed with status 0, wherever -v or --version stands, even next to
            // a command and a file that does not exist.
            const ToolRun run = RunTool(args);
            QCOMPARE(run.status, 0);
            // DOVRANE_VERSION comes from the build and is joined to the text at compile time.
            QCOMPARE(run.out, QByteArray("dovrane-stage " DOVRANE_VERSION "\n"));
        }
        // The top help, against which each command's options are checked.
        const ToolRun top = RunTool({QStringLiteral("--help")});
        QCOMPARE(top.status, 0);
        // The manual page's path comes from the build.
        const QByteArray manual = Contents(QStringLiteral(DOVRANE_MAN_PAGE));
        // The top help names every command and every option of each.
        const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
        // Each of the six commands.
        for (const QString& command :
             {QStringLiteral("check"), QStringLiteral("render"), QStringLiteral("format"),
              QStringLiteral("export"), QStringLiteral("simulate"), QStringLiteral("fit")}) {
            const ToolRun run = RunTool({command, QStringLiteral("--help")});
            QCOMPARE(run.status, 0);
            // The usage line. fit takes recordings or folders, the others take stage files.
            QVERIFY2(run.out.startsWith(
                         "Usage: dovrane-stage " + command.toUtf8() + " [options] " +
                         (command == QLatin1String("fit") ? "RECORDING|FOLDER..." : "FILE...")),
                     run.out.constData());
            // The top help lists the command after two spaces, with a space after it.
            QVERIFY(top.out.contains("  " + command.toUtf8() + ' '));
            const QString help = QString::fromUtf8(run.out);
            int options = 0;
            // Every long option in a command's help must also appear in the top help and in the
            // manual page.
            for (const QRegularExpressionMatch& m : option.globalMatch(help)) {
                ++options;
                QVERIFY2(top.out.contains(m.captured().toUtf8()),
                         qPrintable(command + u' ' + m.captured()));
                // The manual page has it too, in troff's spelling: \-\-fail\-on.
                QByteArray troff = m.captured().toUtf8();
                // In troff every hyphen is written "\-".
                troff.replace("-", "\\-");
                QVERIFY2(manual.contains(troff), qPrintable(command + u' ' + m.captured()));
            }
            // At least three options matched in each command's help.
            QVERIFY(options >= 3);
        }
        // The range of the time limit is in both.
        // (The help wraps its lines where the longest option leaves room.)
        QVERIFY(RunTool({QStringLiteral("simulate"), QStringLiteral("--help")})
                    .out.simplified()
                    .contains("from 0.001 to 10000000"));
        QVERIFY(manual.contains("from 0.001 to 10000000"));
        // Both list the players of the registry, the manual with what their
        // parameters say.
        const QByteArray simulateHelp =
            RunTool({QStringLiteral("simulate"), QStringLiteral("--help")}).out.simplified();
        // Every player in the registry.
        for (const PlayerRegistry::Entry& p : Players().All()) {
            const QByteArray key = QByteArray::fromStdString(p->key);
            // The simulate help gives each player's key, then " (", and the player's summary.
            QVERIFY2(simulateHelp.contains(key + " (") &&
                         simulateHelp.contains(QByteArray::fromStdString(p->summary)),
                     key.constData());
            // The manual has a .TP entry with the key in bold.
            QVERIFY2(manual.contains(".TP\n.B " + key + "\n"), key.constData());
            QByteArray described = QByteArray::fromStdString(PlayerText(p->parameters));
            // First "+-" becomes troff's "\(+-". Then every "-" becomes "\-", which also turns
            // that into "\(+\-", and the last replacement puts back "\(+-". So "0.3 +- 0.1" ends
            // as "0.3 \(+- 0.1".
            described.replace("+-", "\\(+-").replace("-", "\\-").replace("\\(+\\-", "\\(+-");
            QVERIFY2(manual.contains(described), described.constData());
        }
        // The manual page must hold no @PLAYERS@ marker left unfilled.
        QVERIFY(!manual.contains("@PLAYERS@"));
    }

    // Each command given the unreadable files.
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
        // A folder for render's pictures.
        QDir(dir->path()).mkpath(QStringLiteral("out"));
        // A folder named like a stage.
        QDir(dir->path()).mkpath(QStringLiteral("folder.DAT"));
        // A FIFO named like a stage.
        QVERIFY(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo.DAT"))).constData(), 0600) ==
                0);
        // A file that becomes unreadable through mode 0.
        const QString locked = file(QStringLiteral("locked.DAT"), StageText());
        ::chmod(QFile::encodeName(locked).constData(), 0);
        // The one readable stage.
        file(QStringLiteral("good.DAT"), StageText({{0, Placed(0)}}));
        // Decides whether locked.DAT's error can be expected here.
        const bool lockedStops = permissionsStop();

        // simulate plays the stages in a folder.
        const bool folders = command.first() != QLatin1String("simulate");
        // The files in argument order, with good.DAT between the unreadable ones.
        QStringList args = command;
        args << QStringLiteral("missing.DAT");
        if (folders)
            args << QStringLiteral("folder.DAT");
        args << QStringLiteral("fifo.DAT") << QStringLiteral("good.DAT")
             << QStringLiteral("locked.DAT");
        // The tool runs without the two capabilities, so the permission bits apply to it as well.
        const ToolRun run = RunTool(args, dir->path(), WithoutDacOverride);
        // Any unreadable file makes the status 2.
        QCOMPARE(run.status, 2);
        // One line per unreadable file, in argument order. good.DAT adds none.
        QList<QByteArray> expected{"missing.DAT: error: No such file or directory"};
        if (folders)
            expected << "folder.DAT: error: Is a directory";
        expected << "fifo.DAT: error: Not a regular file";
        if (lockedStops)
            expected << "locked.DAT: error: Permission denied";
        else
            qWarning("permission bits stop nothing here: locked.DAT is left out");
        // The expected lines are compared before the count, so a wrong line shows before an extra
        // one.
        QCOMPARE(Lines(run.err).mid(0, expected.size()), expected);
        QCOMPARE(Lines(run.err).size(), expected.size());
        // The file that could be read was done all the same.
        if (command.first() == QLatin1String("render"))
            QVERIFY(Entries(path(QStringLiteral("out"))).contains(QStringLiteral("good.png")));
        // export still prints good.DAT's brick.
        if (command.first() == QLatin1String("export"))
            QVERIFY(run.out.contains("good.DAT,0,0,0,2,#FFFFFF,0,0,30,10"));
    }

    // A standard output whose writes fail is an error of its own.
    void aFullStandardOutputIsAFailure() {
        // The row needs /dev/full, on which every write fails with "No space left on device".
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        // Hardness 31 gives check something to print.
        file(QStringLiteral("s.DAT"), StageText({{0, Placed(0, 31)}}));
        for (const QStringList& args :
             {QStringList{QStringLiteral("check"), QStringLiteral("s.DAT")},
              QStringList{QStringLiteral("export"), QStringLiteral("--format"),
                          QStringLiteral("json"), QStringLiteral("s.DAT")}}) {
            // The tool's standard output is /dev/full.
            const ToolRun run = RunTool(args, dir->path(), {}, QStringLiteral("/dev/full"));
            // The failed standard output makes the status 2.
            QCOMPARE(run.status, 2);
            // The message is the tool's, not a file's.
            QCOMPARE(run.err, QByteArray("dovrane-stage: error: cannot write the standard output: "
                                         "No space left on device\n"));
        }
    }

    // Checks outputs that the tool cannot write: a path through a regular file, and a read-only
    // folder.
    void outputsThatCannotBeWritten() {
        const QByteArray loose = "1,255,10,30,0,0\n";
        // A loose stage, which format has to rewrite.
        file(QStringLiteral("s.DAT"), loose);
        QDir(dir->path()).mkpath(QStringLiteral("ro"));
        // It starts with the PNG signature, so it counts as a picture render may replace.
        const QByteArray oldPicture = "\x89PNG\r\n\x1A\nold picture";
        file(QStringLiteral("ro/old.png"), oldPicture);
        file(QStringLiteral("ro/loose.DAT"), loose);
        ::chmod(QFile::encodeName(path(QStringLiteral("ro"))).constData(), 0555);

        // A path through a file fails for everyone.
        ToolRun run = RunTool({QStringLiteral("render"), QStringLiteral("s.DAT"),
                               QStringLiteral("-o"), QStringLiteral("s.DAT/x.png")},
                              dir->path());
        // The path goes through the regular file s.DAT.
        QCOMPARE(run.status, 2);
        // "Not a directory" does not depend on permissions, so it is checked before the skip.
        QCOMPARE(run.err, QByteArray("s.DAT/x.png: error: cannot write: Not a directory\n"));

        // On this machine the permission bits do not stop the tool, so the read-only checks cannot
        // be made.
        if (!permissionsStop())
            QSKIP("permission bits stop nothing here");
        // ro/ is read-only, so the picture cannot be replaced there.
        run = RunTool({QStringLiteral("render"), QStringLiteral("s.DAT"), QStringLiteral("-o"),
                       QStringLiteral("ro/old.png")},
                      dir->path(), WithoutDacOverride);
        QCOMPARE(run.status, 2);
        // The exact reason is not fixed, only the start of the message.
        QVERIFY2(run.err.startsWith("ro/old.png: error: cannot write: "), run.err.constData());
        // One line on the standard error.
        QCOMPARE(Lines(run.err).size(), 1);
        // The old picture keeps its bytes.
        QCOMPARE(Contents(path(QStringLiteral("ro/old.png"))), oldPicture);

        // format must rewrite ro/loose.DAT in the read-only folder.
        run = RunTool({QStringLiteral("format"), QStringLiteral("ro/loose.DAT")}, dir->path(),
                      WithoutDacOverride);
        QCOMPARE(run.status, 2);
        // The reason is "Permission denied".
        QCOMPARE(run.err, QByteArray("ro/loose.DAT: error: cannot write: Permission denied\n"));
        // The stage keeps its bytes.
        QCOMPARE(Contents(path(QStringLiteral("ro/loose.DAT"))), loose);
        // No temporary file is left in ro.
        QCOMPARE(Entries(path(QStringLiteral("ro"))),
                 (QStringList{QStringLiteral("loose.DAT"), QStringLiteral("old.png")}));
    }
};

// The tests run with a QCoreApplication, so, like the tool, they need no display.
QTEST_GUILESS_MAIN(TestDovraneStage)
#include "test_dovrane_stage.moc"
