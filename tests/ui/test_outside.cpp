// Stages that come from outside the menus: a file named on the command line,
// a file dropped on the window; and the tooltip that tells a brick's
// settings.
#include "Dovrane.h"
#include "EditorFixture.h"
#include "FaultStaging.h"
#include "Fonts.h"
#include "StageFile.h"
#include "UiTest.h"

#include <QHelpEvent>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using namespace dovrane;
using namespace dovrane::test;

namespace {

QByteArray Text(const BrickTable& table) {
    const std::string text = FormatStage(table);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

BrickTable OneBrick() {
    BrickTable t{};
    t[25] = Brick{30, 20, 30, 10, 0x000000FF, 5};
    return t;
}

} // namespace

class TestOutside : public QObject, protected EditorFixture {
    Q_OBJECT

    QString path(const QString& name) const { return dir->filePath(name); }

    // Drags data over the window, offering the actions, and drops it; true
    // if the window took it. Taken, it is always taken as a copy.
    bool drop(QMimeData* data, Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction) {
        const QPoint at(100, 100);
        QDragEnterEvent enter(at, offered, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &enter);
        QDragMoveEvent move(at, offered, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &move);
        if (enter.isAccepted() != move.isAccepted())
            qWarning("enter and move disagree");
        if (!enter.isAccepted())
            return false;
        if (enter.dropAction() != Qt::CopyAction || move.dropAction() != Qt::CopyAction)
            qFatal("a drag taken other than as a copy");
        QDropEvent dropped(QPointF(at), offered, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &dropped);
        if (!dropped.isAccepted() || dropped.dropAction() != Qt::CopyAction)
            qFatal("a drop taken other than as a copy");
        QCoreApplication::processEvents(); // the file opens once the drop is over
        return true;
    }

  private slots:
    void initTestCase() { RegisterFontSubstitutions(); }

    void init() { QVERIFY(OpenEditor()); }

    void cleanup() { CloseEditor(); }

    // The program itself: help, version and usage errors, without a display.
    void theCommandLineAnswersWithoutADisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0
                                << QStringLiteral("[ファイル]");
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << 0
                            << QStringLiteral("--version");
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                                   << QStringLiteral("Dovrane " DOVRANE_VERSION);
        QTest::newRow("an unknown option")
            << QStringList{QStringLiteral("--frobnicate")} << 2 << QStringLiteral("frobnicate");
        QTest::newRow("two files") << QStringList{QStringLiteral("a.DAT"), QStringLiteral("b.DAT")}
                                   << 2 << QStringLiteral("一つだけ");
    }
    void theCommandLineAnswersWithoutADisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, output);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // Usage errors are found once Qt has started, for which a display
        // is needed; help and version come before.
        if (status == 0)
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(DOVRANE_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);
        const QString text = QString::fromUtf8(status == 0 ? program.readAllStandardOutput()
                                                           : program.readAllStandardError());
        QVERIFY2(text.contains(output), qPrintable(text));
        if (status == 2)
            QVERIFY(text.contains(QStringLiteral("dovrane --help")));
    }

    // What main() does with a named file: OpenStage, as Open with a chosen
    // name, one undo step; a missing name starts an empty stage under it; a
    // file that cannot be read is reported and changes nothing.
    void aNamedFileOpensAsOpenDoes() {
        const QString stage = path(QStringLiteral("stage.DAT"));
        QVERIFY(WriteBytes(stage, Text(OneBrick())));
        MessageCatcher catcher;
        QVERIFY(w->OpenStage(stage));
        QCOMPARE(w->brickTable(), OneBrick());
        QCOMPARE(w->CurrentPath(), stage);
        QCOMPARE(DocumentOf(w)->History().count(), 1);

        // A relative name is kept as the file it names now.
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir->path()));
        QVERIFY(w->OpenStage(QStringLiteral("new.DAT")));
        QDir::setCurrent(saved);
        QCOMPARE(w->CurrentPath(), path(QStringLiteral("new.DAT")));
        QCOMPARE(w->brickTable(), BrickTable{});
        QVERIFY(catcher.texts.isEmpty());

        w->undo_Click();
        QCOMPARE(w->brickTable(), OneBrick());
        const QString fifo = path(QStringLiteral("pipe.DAT"));
        QCOMPARE(::mkfifo(Native(fifo).constData(), 0600), 0);
        QVERIFY(!w->OpenStage(fifo));
        QCOMPARE(catcher.texts.size(), 1);
        QVERIFY(catcher.texts[0].contains(QStringLiteral("読み込めませんでした")));
        QCOMPARE(w->brickTable(), OneBrick());
        QCOMPARE(w->CurrentPath(), stage);
    }

    void aDroppedFileOpens() {
        const QString a = path(QStringLiteral("a.DAT"));
        const QString b = path(QStringLiteral("b.DAT"));
        QVERIFY(WriteBytes(a, Text(OneBrick())));
        QVERIFY(WriteBytes(b, Text(BrickTable{})));
        QVERIFY(w->acceptDrops());

        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.org/stage.DAT"))});
        QVERIFY(!drop(&web));
        QMimeData text;
        text.setText(a);
        QVERIFY(!drop(&text));
        QMimeData folder;
        folder.setUrls({QUrl::fromLocalFile(dir->path())});
        QVERIFY(!drop(&folder));
        QCOMPARE(DocumentOf(w)->History().count(), 0);

        QMimeData several;
        several.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
        QVERIFY(drop(&several));
        QCOMPARE(w->brickTable(), OneBrick());
        QCOMPARE(w->CurrentPath(), a);

        QMimeData one;
        one.setUrls({QUrl::fromLocalFile(b)});
        QVERIFY(drop(&one));
        QCOMPARE(w->brickTable(), BrickTable{});
        QCOMPARE(w->CurrentPath(), b);
        w->undo_Click(); // a drop is one step, like Open
        QCOMPARE(w->CurrentPath(), a);
    }

    // Many drops in a row of everything a file manager or a browser can
    // drag: stages, a picture, a file that reads with a loss, a folder, a
    // web address, several files, a move-only drag. Under AddressSanitizer
    // this is where a dangling list of URLs shows.
    void manyDropsInARow() {
        const QString a = path(QStringLiteral("a.DAT"));
        const QString b = path(QStringLiteral("b.DAT"));
        const QString picture = path(QStringLiteral("picture.png"));
        const QString lossy = path(QStringLiteral("lossy.DAT"));
        QVERIFY(WriteBytes(a, Text(OneBrick())));
        QVERIFY(WriteBytes(b, Text(BrickTable{})));
        QVERIFY(WriteBytes(picture, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)));
        QVERIFY(WriteBytes(lossy, Text(OneBrick()) + "text after the stage\r\n"));
        MessageCatcher catcher;
        int opened = 0, told = 0;
        for (int i = 0; i < 100; ++i) {
            QMimeData data;
            switch (i % 7) {
            case 0:
                data.setUrls({QUrl::fromLocalFile(a)});
                break;
            case 1:
                data.setUrls({QUrl::fromLocalFile(picture)});
                break;
            case 2:
                data.setUrls({QUrl::fromLocalFile(dir->path())});
                break;
            case 3:
                data.setUrls({QUrl(QStringLiteral("https://example.org/b.DAT"))});
                break;
            case 4:
                data.setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)});
                break;
            case 5:
                data.setUrls({QUrl::fromLocalFile(lossy)});
                break;
            case 6:
                data.setUrls({QUrl::fromLocalFile(a)});
                QVERIFY(!drop(&data, Qt::MoveAction)); // only a move: refused
                continue;
            }
            const bool taken = drop(&data);
            QCOMPARE(taken, i % 7 != 2 && i % 7 != 3);
            opened += i % 7 == 0 || i % 7 == 4 || i % 7 == 5;
            told += i % 7 == 1 || i % 7 == 5;
        }
        // The picture is refused with a message each time, the lossy file
        // opens with one; the stages open silently.
        QCOMPARE(catcher.texts.size(), told);
        QCOMPARE(DocumentOf(w)->History().count(), std::min(opened, StageDocument::HistoryLimit));
        QVERIFY(QFile::exists(a) && QFile::exists(picture));
    }

    void theTooltipTellsTheBrickDrawnUnderThePointer_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("text");
        // The column and row are those of the cell under the pointer,
        // counted from 1; off the grid there are none.
        QTest::newRow("an editor brick")
            << QPoint(45, 23)
            << QStringLiteral("硬さ 5　色 #FF0000　位置 (30, 20)　列 2　行 3　大きさ 30×10");
        QTest::newRow("an off-cell brick over it")
            << QPoint(55, 27)
            << QStringLiteral("硬さ 30　色 #123456　位置 (50, 25)　列 2　行 3　大きさ 8×4");
        QTest::newRow("slot 480")
            << QPoint(300, 391)
            << QStringLiteral("硬さ 200　色 #00FF00　位置 (290, 390)　列 11　行 40　大きさ 255×3");
        QTest::newRow("slot 480 on the canvas's last column, which is no cell")
            << QPoint(360, 392)
            << QStringLiteral("硬さ 200　色 #00FF00　位置 (290, 390)　大きさ 255×3");
        QTest::newRow("the last column")
            << QPoint(359, 381)
            << QStringLiteral("硬さ 1　色 #0000FF　位置 (330, 380)　列 12　行 39　大きさ 30×10");
        QTest::newRow("an empty cell") << QPoint(15, 5) << QString();
        QTest::newRow("a cell's grid line") << QPoint(30, 25) << QString();
    }
    void theTooltipTellsTheBrickDrawnUnderThePointer() {
        QFETCH(QPoint, at);
        QFETCH(QString, text);
        BrickTable t = OneBrick();
        t[25].Color = 0x000000FF;
        t[100] = Brick{50, 25, 8, 4, 0x00563412, 30};      // slot 100, drawn over slot 25
        t[480] = Brick{290, 390, 255, 3, 0x0000FF00, 200}; // the hidden slot
        t[467] = Brick{330, 380, 30, 10, 0x00FF0000, 1};
        DocumentOf(w)->Replace(t, QString());
        QToolTip::hideText();
        Canvas* canvas = CanvasOf(w);
        const QPoint local = at + canvas->ClientOrigin();
        QHelpEvent help(QEvent::ToolTip, local, canvas->mapToGlobal(local));
        QApplication::sendEvent(canvas, &help);
        if (text.isEmpty()) {
            QVERIFY(!QToolTip::isVisible());
        } else {
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), text);
        }
    }
};

QTEST_MAIN(TestOutside)
#include "test_outside.moc"
