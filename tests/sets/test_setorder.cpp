// Writing a set's order into dovrane-set.json: every other value kept, keys
// in a fixed order with two spaces of indentation, a file that is not a JSON
// object (or not a file) left as it is, and the safe writer's promise that
// a failed write leaves the file that was there.
#include "SetOrder.h"
#include "StageSet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace dovrane;

namespace {

// Succeeds only if the file opens and every byte is written; opening WriteOnly truncates what was
// there.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns a marker on failure, so a comparison against expected bytes fails instead of matching an
// empty array.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// The order is not sorted (b before a), so a result in name order would fail the checks.
const QStringList Order{QStringLiteral("b.DAT"), QStringLiteral("a.DAT")};

} // namespace

class TestSetOrder : public QObject {
    Q_OBJECT

  private slots:
    void theFileInItsOneForm_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // The file made when nothing else is there: two-space indentation, one array element per
        // line, and a final newline.
        const QByteArray orderOnly = "{\n"
                                     "  \"order\": [\n"
                                     "    \"b.DAT\",\n"
                                     "    \"a.DAT\"\n"
                                     "  ]\n"
                                     "}\n";
        QTest::newRow("no file") << QByteArray() << orderOnly;
        QTest::newRow("blank") << QByteArray(" \n") << orderOnly;
        // An old order is replaced whole by the new one, not merged with it.
        QTest::newRow("an order before")
            << QByteArray(R"({"order":["a.DAT","b.DAT"]})") << orderOnly;
        // The expected text shows the fixed key order: $schema, order, rules, targets and rising
        // first, then the other keys by name. Known objects take their own key order (preset,
        // speedCap, balls; stage, player, medianSeconds, clearShare), and a band such as [120,
        // null] stays on one line. Keys of unknown objects are sorted, and their arrays are spread
        // over lines.
        QTest::newRow("every key, in any order and indentation")
            << QByteArray(
                   "{\n"
                   "    \"zeta\": {\"b\": 1, \"a\": [1, \"x\"]},\n"
                   "    \"rising\": {\"except\": [\"07.DAT\"], \"player\": \"casual\", "
                   "\"tolerance\": 0.1},\n"
                   "    \"targets\": [{\"clearShare\": [0.6, 1], \"stage\": \"05.DAT\", "
                   "\"player\": \"casual\",\n"
                   "                 \"medianSeconds\": [120, null], \"note\": \"boss "
                   "\\\"7\\\"\"}],\n"
                   "    \"rules\": {\"balls\": 3, \"preset\": \"hard\", \"speedCap\": 1.5},\n"
                   "    \"order\": [\"x.DAT\"],\n"
                   "    \"$schema\": \"dovrane-set.schema.json\",\n"
                   "    \"alpha\": true,\n"
                   "    \"empty\": {}, \"none\": []\n"
                   "}\n")
            << QByteArray("{\n"
                          "  \"$schema\": \"dovrane-set.schema.json\",\n"
                          "  \"order\": [\n"
                          "    \"b.DAT\",\n"
                          "    \"a.DAT\"\n"
                          "  ],\n"
                          "  \"rules\": {\n"
                          "    \"preset\": \"hard\",\n"
                          "    \"speedCap\": 1.5,\n"
                          "    \"balls\": 3\n"
                          "  },\n"
                          "  \"targets\": [\n"
                          "    {\n"
                          "      \"stage\": \"05.DAT\",\n"
                          "      \"player\": \"casual\",\n"
                          "      \"medianSeconds\": [120, null],\n"
                          "      \"clearShare\": [0.6, 1],\n"
                          "      \"note\": \"boss \\\"7\\\"\"\n"
                          "    }\n"
                          "  ],\n"
                          "  \"rising\": {\n"
                          "    \"player\": \"casual\",\n"
                          "    \"tolerance\": 0.1,\n"
                          "    \"except\": [\n"
                          "      \"07.DAT\"\n"
                          "    ]\n"
                          "  },\n"
                          "  \"alpha\": true,\n"
                          "  \"empty\": {},\n"
                          "  \"none\": [],\n"
                          "  \"zeta\": {\n"
                          "    \"a\": [\n"
                          "      1,\n"
                          "      \"x\"\n"
                          "    ],\n"
                          "    \"b\": 1\n"
                          "  }\n"
                          "}\n");
    }
    // Besides the exact bytes, the output must be a fixed point (writing it again changes
    // nothing), and the reader must take the same order back.
    void theFileInItsOneForm() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QString problem;
        const std::optional<QByteArray> written = SetFileWithOrder(before, Order, &problem);
        // The problem text is filled only when no bytes come back; QVERIFY2 prints it.
        QVERIFY2(written, qPrintable(problem));
        QCOMPARE(*written, after);
        // Written again, it stays; and the reader takes the order.
        QCOMPARE(SetFileWithOrder(*written, Order), written);
        QCOMPARE(ParseSetFile(*written).order, Order);
    }

    void notAnObjectIsLeftAlone_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("syntax") << QByteArray(R"({"order": ["a.DAT",)");
        QTest::newRow("array") << QByteArray(R"(["a.DAT"])");
        QTest::newRow("string") << QByteArray(R"("order")");
        // The length is given because the leading NUL would otherwise end the literal at once.
        QTest::newRow("binary") << QByteArray("\x00\xff{}", 4);
    }
    void notAnObjectIsLeftAlone() {
        QFETCH(QByteArray, text);
        QString problem;
        // An empty optional means the text is not touched; the message must name the set file.
        QVERIFY(!SetFileWithOrder(text, Order, &problem));
        QVERIFY(problem.contains(SetFileName));
    }

    // WriteSetOrder takes the stages' folder and writes the set file inside it, creating the file
    // when there is none.
    void writtenBesideTheStages() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(SetFileName);
        // Made where there is none.
        QString problem;
        QVERIFY2(WriteSetOrder(dir.path(), Order, &problem), qPrintable(problem));
        QCOMPARE(ParseSetFile(ReadFile(file)).order, Order);
        // Replaced, its mode and its other keys kept.
        QVERIFY(WriteFile(file, R"({"mine": 1, "order": []})"));
        // Mode 0600 is set before the second write, so it can be checked to survive the
        // replacement.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(WriteSetOrder(dir.path(), Order, &problem));
        QVERIFY(ReadFile(file).contains("\"mine\": 1"));
        QCOMPARE(ParseSetFile(ReadFile(file)).order, Order);
        // stat gives the raw mode bits; the mask 0777 keeps only the permission bits.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        // Hidden files are counted too, so a left-over dot-file beside the set file would make the
        // count 2.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 1); // no temporary left
    }

    // Each case must fail and leave the existing file byte for byte, or by size for the large one.
    void whatCannotBeWrittenStaysAsItWas() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(SetFileName);
        QString problem;
        // Broken.
        const QByteArray broken = R"({"order": [)";
        QVERIFY(WriteFile(file, broken));
        QVERIFY(!WriteSetOrder(dir.path(), Order, &problem));
        QCOMPARE(ReadFile(file), broken);
        // Too large to read.
        const QByteArray large = "{\"pad\": \"" + QByteArray(MaxSetFileBytes, 'x') + "\"}";
        QVERIFY(WriteFile(file, large));
        QVERIFY(!WriteSetOrder(dir.path(), Order, &problem));
        QVERIFY(problem.contains(QStringLiteral("larger")));
        QCOMPARE(ReadFile(file).size(), large.size());
        // A FIFO: refused at once, without waiting for a writer.
        QVERIFY(QFile::remove(file));
        QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!WriteSetOrder(dir.path(), Order, &problem));
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(problem.contains(QStringLiteral("not a regular file")));
        QVERIFY(QFile::remove(file));
        // A folder that cannot be written in: the file there stays.
        if (::geteuid() != 0) {
            const QByteArray kept = R"({"order": ["a.DAT"]})";
            QVERIFY(WriteFile(file, kept));
            // Read and search only: the folder's entries cannot be added, removed or renamed,
            // while the file itself stays writable.
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            QVERIFY(!WriteSetOrder(dir.path(), Order, &problem));
            QVERIFY(!problem.isEmpty());
            // Write permission comes back before the file is read, so QTemporaryDir can also
            // delete it at scope end.
            QVERIFY(QFile::setPermissions(dir.path(),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QCOMPARE(ReadFile(file), kept);
        }
    }
};

// Runs the private slots under a QCoreApplication; the .moc include is needed because the Q_OBJECT
// class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestSetOrder)
#include "test_setorder.moc"
