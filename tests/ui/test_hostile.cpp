// Open on files that no writer of stages made: each gives the stage that the
// reading rules give, a file that cannot be read is reported, nothing hangs,
// and afterwards the editor still edits, saves and opens.
#include "Dovrane.h"
#include "EditorFixture.h"
#include "FaultStaging.h"
#include "Fonts.h"
#include "Module1.h"
#include "StageFile.h"
#include "UiTest.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

#include <sys/stat.h>

using namespace dovrane;
using namespace dovrane::test;
using Result = CommonDialog::Result;

namespace {

enum class Source {
    Bytes,            // a file holding the row's bytes
    Sparse,           // the row's bytes, then a hole of 1 GiB
    Fifo,             // a named pipe
    DevZero,          // /dev/zero
    Folder,           // a folder
    NoReadPermission, // the row's bytes in a file of mode 0000
};

constexpr Brick Spare{1, 2, 3, 4, 5, 0}; // slot 480 before each Open: empty, but visible

// The stage that the hostile files are made from.
BrickTable Reference() {
    BrickTable t{};
    for (int k = 0; k < GridCellCount; k += 37)
        t[static_cast<std::size_t>(k)] = Brick{static_cast<std::int16_t>(k % 12 * 30),
                                               static_cast<std::int16_t>(k / 12 * 10),
                                               30,
                                               10,
                                               k * 4567,
                                               static_cast<std::uint8_t>(k % 30 + 1)};
    t[14] = Brick{60, 10, 30, 10, 0x00FFFFFF, 2}; // line 15: "2,16777215,10,30,60,10"
    t[479] = Brick{330, 390, 30, 10, 0x000000FF, 30};
    t[480] = Spare;
    return t;
}

QByteArray Text(const BrickTable& table) {
    const std::string text = FormatStage(table);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The reference text with line 15 (slot 14) replaced.
QByteArray WithLine15(const QByteArray& line) {
    QList<QByteArray> lines = Text(Reference()).split('\n');
    lines[14] = line + '\r';
    return lines.join('\n');
}

BrickTable Changed(std::size_t slot, std::uint8_t Brick::*field, std::uint8_t value) {
    BrickTable t = Reference();
    t[slot].*field = value;
    return t;
}

} // namespace

Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(dovrane::BrickTable)

class TestHostile : public QObject, protected EditorFixture {
    Q_OBJECT

  private slots:
    void initTestCase() { RegisterFontSubstitutions(); }

    void init() { QVERIFY(OpenEditor()); }

    void cleanup() { CloseEditor(); }

    void openGivesTheStageTheRulesGive_data() {
        QTest::addColumn<Source>("source");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<BrickTable>("expected");
        // What the one message box says, if one opens: the file cannot be
        // read or is no stage (and the stage stays as it was), or the line
        // from which the read lost something (and the file opens).
        QTest::addColumn<QString>("said");

        const QByteArray text = Text(Reference());
        const BrickTable reference = Reference();
        const QByteArray garbage = NoiseWithoutDigits(64 * 1024);
        QByteArray utf16("\xFF\xFE", 2);
        for (char c : text)
            utf16.append(c).append('\0');
        BrickTable bigColor = reference;
        bigColor[14].Color = 0;
        BrickTable bigX = reference;
        bigX[14].X = 0;

        const QString unreadable = QStringLiteral("読み込めませんでした");
        const QString notAStage = QStringLiteral("ステージのファイルではありません");
        const QString line15 = QStringLiteral("（15 行目）");
        auto row = [](const char* name, Source s, const QByteArray& b, const BrickTable& t,
                      const QString& said = {}) { QTest::newRow(name) << s << b << t << said; };
        row("binary garbage", Source::Bytes, garbage, {}, notAStage);
        row("only NUL bytes", Source::Bytes, QByteArray(10000, '\0'), {}, notAStage);
        row("a NUL after a hardness", Source::Bytes,
            WithLine15(QByteArray("2\0,16777215,10,30,60,10", 23)),
            Changed(14, &Brick::Hardness, 0), line15);
        row("UTF-8 byte-order mark", Source::Bytes, "\xEF\xBB\xBF" + text,
            Changed(0, &Brick::Hardness, 0), QStringLiteral("（1 行目）"));
        row("UTF-16 text", Source::Bytes, utf16, {}, notAStage);
        row("LF line ends", Source::Bytes, QByteArray(text).replace("\r\n", "\n"), reference);
        row("CR line ends", Source::Bytes, QByteArray(text).replace("\r\n", "\r"), reference);
        row("tabs around fields", Source::Bytes, QByteArray(text).replace(",", "\t,\t"), reference);
        row("tabs between fields", Source::Bytes, QByteArray(text).replace(",", "\t"), {},
            notAStage);
        row("spaces inside a number", Source::Bytes, WithLine15("2,16 777 215,10,30,60,10"),
            bigColor, line15);
        row("+5", Source::Bytes, WithLine15("+2,16777215,10,30,60,10"),
            Changed(14, &Brick::Hardness, 0), line15);
        row("5.0", Source::Bytes, WithLine15("2.0,16777215,10,30,60,10"),
            Changed(14, &Brick::Hardness, 0), line15);
        row("1e3", Source::Bytes, WithLine15("2,16777215,10,30,6e1,10"), bigX, line15);
        row("a field of 10,000 digits", Source::Bytes,
            WithLine15("2," + QByteArray(10000, '9') + ",10,30,60,10"), bigColor, line15);
        // Every record read, but not one per line: a Save puts them back on
        // lines of their own, which the user is told of.
        row("2,880 fields on one line", Source::Bytes, QByteArray(text).replace("\r\n", ","),
            reference, QStringLiteral("（1 行目）"));
        row("1 GiB sparse file", Source::Sparse, text, reference, QStringLiteral("（481 行目）"));
        // A file that cannot be read to its end leaves the stage as it was.
        row("FIFO", Source::Fifo, {}, {}, unreadable);
        row("/dev/zero", Source::DevZero, {}, {}, unreadable);
        row("a folder", Source::Folder, {}, {}, unreadable);
        row("no read permission", Source::NoReadPermission, text, {}, unreadable);
    }
    void openGivesTheStageTheRulesGive() {
        QFETCH(Source, source);
        QFETCH(QByteArray, bytes);
        QFETCH(BrickTable, expected);
        QFETCH(QString, said);
        const bool refused = said.contains(QStringLiteral("ませんでした")) ||
                             said.contains(QStringLiteral("ではありません"));

        QString name = path(QStringLiteral("hostile.DAT"));
        std::optional<OwnerPermissions> owner;
        switch (source) {
        case Source::Bytes:
            QVERIFY(WriteBytes(name, bytes));
            break;
        case Source::Sparse: {
            QVERIFY(WriteBytes(name, bytes));
            QCOMPARE(::truncate(Native(name).constData(), bytes.size() + (off_t{1} << 30)), 0);
            struct stat st {};
            QCOMPARE(::stat(Native(name).constData(), &st), 0);
            QVERIFY(st.st_blocks * 512 < (1 << 20)); // the hole takes no space
            break;
        }
        case Source::Fifo:
            QCOMPARE(::mkfifo(Native(name).constData(), 0600), 0);
            break;
        case Source::DevZero:
            name = QStringLiteral("/dev/zero");
            break;
        case Source::Folder:
            name = dir->path();
            break;
        case Source::NoReadPermission:
            QVERIFY(WriteBytes(name, bytes));
            QCOMPARE(::chmod(Native(name).constData(), 0), 0);
            owner.emplace();
            if (!OwnerPermissions::Works(dir->path()))
                QSKIP("running as root, and permission checks cannot be turned on for this "
                      "thread: a file without read permission does not stop root");
            break;
        }

        Press(CanvasOf(w), Qt::LeftButton, 5, 5); // discarded by the Open
        BrickTable withSpare = w->brickTable();
        withSpare[480] = Spare;
        DocumentOf(w)->Replace(withSpare, w->CurrentPath());
        tick();
        const QImage canvasBefore = CanvasOf(w)->Image();
        const QString pathBefore = w->CurrentPath();
        const int stepsBefore = DocumentOf(w)->History().count();
        if (refused)
            expected = w->brickTable();
        answer(Result::Confirmed, name);
        MessageCatcher catcher;
        QElapsedTimer clock;
        clock.start();
        w->open_Click();
        const qint64 ms = clock.elapsed();
        owner.reset();
        if (ms > 100)
            qInfo("Open took %lld ms", ms);

        QCOMPARE(w->brickTable(), expected);
        QCOMPARE(catcher.texts.size(), said.isEmpty() ? 0 : 1);
        if (!said.isEmpty())
            QVERIFY2(catcher.texts[0].contains(said), qPrintable(catcher.texts[0]));
        if (refused) {
            QCOMPARE(w->CurrentPath(), pathBefore);
            QCOMPARE(CanvasOf(w)->Image(), canvasBefore);
            QCOMPARE(DocumentOf(w)->History().count(), stepsBefore); // no step either
        } else {
            QCOMPARE(w->CurrentPath(), name);
        }

        // The stage shows, and editing, Save As and Open go on as usual.
        tick();
        for (const Brick& b : expected)
            if (b.Hardness != 0)
                QCOMPARE(Pixel(CanvasOf(w), b.X + 15, b.Y + 5), b.Color);
        Module1::SetBrush({0x0000FF00, Module1::CurrentHardness});
        Press(CanvasOf(w), Qt::LeftButton, 185, 205);
        Press(CanvasOf(w), Qt::RightButton, 345, 395);
        tick();
        QCOMPARE(Pixel(CanvasOf(w), 195, 205), 0x0000FF00);
        const BrickTable edited = w->brickTable();
        const QString after = path(QStringLiteral("after.DAT"));
        answer(Result::Confirmed, after);
        w->save_Click();
        w->Alldelate_Click();
        answer(Result::Confirmed, after);
        w->open_Click();
        QCOMPARE(w->brickTable(), edited);
        QCOMPARE(catcher.texts.size(), said.isEmpty() ? 0 : 1);
    }
};

QTEST_MAIN(TestHostile)
#include "test_hostile.moc"
