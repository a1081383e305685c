// The file type of stage files, installed into a temporary prefix with
// update-mime-database, as a desktop finds it there.
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Installs the stage MIME package into a temporary prefix, then checks which type the shared MIME
// database gives to various names and contents.
class TestFileType : public QObject {
    Q_OBJECT

    QTemporaryDir prefix, home, files;

    // Writes the bytes under the given name in the scratch folder and returns the detected type
    // name; a failed write returns a marker that matches no expected type, so the row fails
    // instead of testing a stale file.
    QString type(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QStringLiteral("<not written>");
        f.close();
        return QMimeDatabase().mimeTypeForFile(path).name();
    }

  private slots:
    void initTestCase() {
        QVERIFY(prefix.isValid() && home.isValid() && files.isValid());
        QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("mime/packages")));
        // DOVRANE_MIME_XML and UPDATE_MIME_DATABASE are paths supplied at build time.
        QVERIFY(QFile::copy(QStringLiteral(DOVRANE_MIME_XML),
                            prefix.filePath(QStringLiteral("mime/packages/stage.xml"))));
        QProcess update;
        update.start(QStringLiteral(UPDATE_MIME_DATABASE),
                     {prefix.filePath(QStringLiteral("mime"))});
        // Up to sixty seconds are allowed for the database to be built.
        QVERIFY(update.waitForFinished(60000));
        QCOMPARE(update.exitCode(), 0);
        QVERIFY(QFile::exists(prefix.filePath(QStringLiteral("mime/mime.cache"))));
        // Read before the first lookup: the prefix, then the system's types.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        // An empty temporary home keeps the user's own types out of the lookup.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(prefix.path()) + ":/usr/share");
    }

    void stageFilesGetTheType_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("stage");
        // Each empty row is 13 bytes, so mid(13) drops the first row and withBrick still has 480
        // rows, the first of them holding a brick.
        QByteArray empty, withBrick("2,16777215,10,30,90,30\r\n");
        for (int i = 0; i < 480; ++i)
            empty += "0,0,0,0,0,0\r\n";
        withBrick += empty.mid(13);
        QTest::newRow("upper-case name") << QStringLiteral("stage.DAT") << empty << true;
        QTest::newRow("lower-case name") << QStringLiteral("stage.dat") << withBrick << true;
        QTest::newRow("mixed-case name") << QStringLiteral("stage.Dat") << withBrick << true;
        QTest::newRow("no name, stage text") << QStringLiteral("stage") << withBrick << true;
        QTest::newRow("no name, other text")
            << QStringLiteral("notes") << QByteArray("12 apples, 3 pears\r\n") << false;
        // The same comma-separated numbers with LF-only line ends must not be taken for a stage.
        QTest::newRow("no name, numbers without CR LF")
            << QStringLiteral("numbers") << QByteArray("1,2,3\n4,5,6\n") << false;
        // A .txt name outranks stage-like content.
        QTest::newRow("text file") << QStringLiteral("stage.txt") << withBrick << false;
    }
    void stageFilesGetTheType() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, stage);
        const QString got = type(name, bytes);
        QCOMPARE(got == QStringLiteral("application/x-dovrane-stage"), stage);
        if (stage) {
            const QMimeType mime = QMimeDatabase().mimeTypeForName(got);
            // The stage type must be a kind of text/plain.
            QVERIFY(mime.inherits(QStringLiteral("text/plain")));
        }
    }

    // Shared-mime-info lets a name that only one type claims decide alone:
    // a binary file named .dat gets the stage type too. Shown, not wanted.
    void whatABinaryDatGets() {
        QByteArray binary(4096, '\0');
        // Fills the buffer with a repeating pattern of byte values from 0 to 250, most of them not
        // printable text.
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = static_cast<char>(i * 7919 % 251);
        // The .dat result is only logged, since the name alone decides it.
        qInfo("a binary .dat gets %s", qPrintable(type(QStringLiteral("game.dat"), binary)));
        qInfo("the same bytes without the name get %s",
              qPrintable(type(QStringLiteral("game"), binary)));
        // Without a name only the content is judged, and these bytes fall back to the generic
        // binary type.
        QCOMPARE(type(QStringLiteral("game"), binary), QStringLiteral("application/octet-stream"));
    }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFileType)
#include "test_filetype.moc"
