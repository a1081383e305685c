// Stages that come from outside the menus: a file named on the command line,
// a file dropped on the window, the open stage's file written by another
// program; and the tooltip that tells a brick's settings.
#include "Dovrane.h"
#include "EditorFixture.h"
#include "FaultStaging.h"
#include "Fonts.h"
#include "StageFile.h"
#include "StageFileWatch.h"
#include "UiTest.h"

#include <QHelpEvent>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <optional>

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

BrickTable StageWithBrick(int cell, std::int32_t color) {
    BrickTable t{};
    t[std::size_t(cell)] = PlacedBrick(cell, Brush{color, 4});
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

    // Another program's write of the file at name: the bytes go to a file
    // beside it, which is renamed over it, as git and most editors write.
    static bool writtenElsewhere(const QString& name, const QByteArray& bytes, mode_t mode = 0644) {
        const QString beside = name + QStringLiteral(".new");
        return WriteBytes(beside, bytes) && ::chmod(Native(beside).constData(), mode) == 0 &&
               std::rename(Native(beside).constData(), Native(name).constData()) == 0;
    }
    // The watch's pause after a change, and then some.
    static void quietPasses() { QTest::qWait(2 * StageFileWatch::QuietDelay); }
    QUndoStack& history() const { return DocumentOf(w)->History(); }
    bool modified() const { return DocumentOf(w)->IsModified(); }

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

    // Written by another program while the stage holds no edits, the file
    // is read again at once, each time one step: whether it was replaced by
    // a rename (twice: the watch follows the new file) or rewritten in
    // place. The editor's own Save is not taken for such a write.
    void anotherProgramsWriteIsReadAgainAsAStep() {
        const QString name = path(QStringLiteral("stage.DAT"));
        const BrickTable first = StageWithBrick(25, 0x000000FF),
                         second = StageWithBrick(30, 0x00FF0000),
                         third = StageWithBrick(40, 0x0000FF00),
                         fourth = StageWithBrick(50, 0x00FFFFFF);
        QVERIFY(WriteBytes(name, Text(first)));
        QVERIFY(w->OpenStage(name));
        MessageCatcher catcher;
        const int steps = history().count();
        for (const BrickTable& t : {second, third}) {
            QVERIFY(writtenElsewhere(name, Text(t)));
            QTRY_COMPARE(w->brickTable(), t);
            QVERIFY(!modified());
        }
        QVERIFY(WriteBytes(name, Text(fourth)));
        QTRY_COMPARE(w->brickTable(), fourth);
        QVERIFY(!modified());
        QCOMPARE(history().count(), steps + 3);
        QCOMPARE(history().undoText(), QStringLiteral("読み込み直し"));
        QCOMPARE(w->CurrentPath(), name);
        QCOMPARE(catcher.texts, QStringList());
        // Undo brings back each stage that was there.
        for (const BrickTable& t : {third, second, first}) {
            w->undo_Click();
            QCOMPARE(w->brickTable(), t);
        }
        QVERIFY(modified()); // the file holds another stage now
        for (int k = 0; k < 3; ++k)
            w->redo_Click();
        QCOMPARE(w->brickTable(), fourth);
        QVERIFY(!modified());

        // Edited and saved here: nothing is read again, nothing asked, and
        // the watch goes on after the Save replaced the file.
        DocumentOf(w)->SetSlot(5, PlacedBrick(5, Brush{0x00FF00FF, 9}));
        DocumentOf(w)->EndStroke(QStringLiteral("ペン"));
        const BrickTable saved = w->brickTable();
        w->Superscription_Click();
        QCOMPARE(ReadAll(name), Text(saved));
        const int stepsAfterSave = history().count();
        quietPasses();
        QCOMPARE(history().count(), stepsAfterSave);
        QCOMPARE(w->brickTable(), saved);
        QCOMPARE(catcher.texts, QStringList());
        QVERIFY(writtenElsewhere(name, Text(first)));
        QTRY_COMPARE(w->brickTable(), first);
        QCOMPARE(catcher.texts, QStringList());
    }

    // Written by another program while the stage holds edits: the editor
    // asks once it is active again, once for that write. 読み込み直す reads
    // the file as one step, which undo takes back to the edits; そのまま
    // keeps them, and the next Save asks before it replaces the newer file.
    void editsAskOnceTheEditorIsActive_data() {
        QTest::addColumn<bool>("reread");
        QTest::newRow("読み込み直す") << true;
        QTest::newRow("そのまま") << false;
    }
    void editsAskOnceTheEditorIsActive() {
        QFETCH(bool, reread);
        const QString name = path(QStringLiteral("stage.DAT"));
        const BrickTable first = StageWithBrick(25, 0x000000FF),
                         second = StageWithBrick(30, 0x00FF0000);
        QVERIFY(WriteBytes(name, Text(first)));
        QVERIFY(w->OpenStage(name));
        DocumentOf(w)->SetSlot(5, PlacedBrick(5, Brush{0x00FF00FF, 9}));
        DocumentOf(w)->EndStroke(QStringLiteral("ペン"));
        const BrickTable edited = w->brickTable();
        MessageCatcher catcher(reread ? QStringLiteral("読み込み直す(&R)")
                                      : QStringLiteral("そのまま(&K)"));

        // Another program has the keyboard: nothing is asked yet.
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!QApplication::activeWindow());
        QVERIFY(writtenElsewhere(name, Text(second)));
        quietPasses();
        QCOMPARE(catcher.texts, QStringList());
        QCOMPARE(w->brickTable(), edited);
        QApplication::setActiveWindow(w.get());
        QTRY_COMPARE(catcher.texts.size(), 1);
        QCOMPARE(catcher.texts[0],
                 QStringLiteral("「%1」は他のプログラムで変更されました。読み込み直しますか？")
                     .arg(QDir::toNativeSeparators(name)));
        if (reread) {
            QCOMPARE(w->brickTable(), second);
            QVERIFY(!modified());
            w->undo_Click();
            QCOMPARE(w->brickTable(), edited);
            QVERIFY(modified());
            return;
        }
        QCOMPARE(w->brickTable(), edited);
        QVERIFY(modified());
        // Not asked again for the same write (the wait at the end tells).
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(w.get());

        catcher.press = QStringLiteral("キャンセル");
        w->Superscription_Click();
        QCOMPARE(catcher.texts.size(), 2);
        QCOMPARE(catcher.texts[1],
                 QStringLiteral("「%1」は他のプログラムで変更されています。上書きすると、"
                                "その変更は失われます。")
                     .arg(QDir::toNativeSeparators(name)));
        QCOMPARE(ReadAll(name), Text(second));
        QVERIFY(modified());
        catcher.press = QStringLiteral("上書き保存(&S)");
        w->Superscription_Click();
        QCOMPARE(catcher.texts.size(), 3);
        QCOMPARE(ReadAll(name), Text(edited));
        QVERIFY(!modified());
        // Nor is the editor's own Save taken for another program's.
        quietPasses();
        QCOMPARE(catcher.texts.size(), 3);
        QCOMPARE(w->brickTable(), edited);
    }

    // A question still waiting when the stage moves to another file (an
    // Open, a Save As) is not asked: its file is no longer the stage's, and
    // asked then it would name the stage's new file, and 読み込み直す would
    // read that one.
    void aWaitingQuestionEndsWithItsFile_data() {
        QTest::addColumn<bool>("open");
        QTest::newRow("another stage opened") << true;
        QTest::newRow("saved under another name") << false;
    }
    void aWaitingQuestionEndsWithItsFile() {
        QFETCH(bool, open);
        const QString name = path(QStringLiteral("stage.DAT")),
                      other = path(QStringLiteral("other.DAT"));
        const BrickTable first = StageWithBrick(25, 0x000000FF),
                         second = StageWithBrick(30, 0x00FF0000),
                         third = StageWithBrick(35, 0x0000FF00);
        QVERIFY(WriteBytes(name, Text(first)));
        QVERIFY(WriteBytes(other, Text(third)));
        QVERIFY(w->OpenStage(name));
        DocumentOf(w)->SetSlot(5, PlacedBrick(5, Brush{0x00FF00FF, 9}));
        DocumentOf(w)->EndStroke(QStringLiteral("ペン"));
        const BrickTable edited = w->brickTable();
        MessageCatcher catcher(QStringLiteral("読み込み直す(&R)"));

        QApplication::setActiveWindow(nullptr);
        QVERIFY(writtenElsewhere(name, Text(second)));
        quietPasses();
        QCOMPARE(catcher.texts, QStringList());
        if (open) {
            QVERIFY(w->OpenStage(other));
            QCOMPARE(w->brickTable(), third);
        } else {
            QVERIFY(DocumentOf(w)->SaveAs(other));
            QCOMPARE(ReadAll(other), Text(edited));
        }
        // Edited there: a question now would be about those edits.
        DocumentOf(w)->SetSlot(6, PlacedBrick(6, Brush{0x0000FFFF, 3}));
        DocumentOf(w)->EndStroke(QStringLiteral("ペン"));
        const BrickTable now = w->brickTable();
        const int steps = history().count();
        QApplication::setActiveWindow(w.get());
        quietPasses();
        QCOMPARE(catcher.texts, QStringList());
        QCOMPARE(w->CurrentPath(), other);
        QCOMPARE(w->brickTable(), now);
        QCOMPARE(history().count(), steps);
        QCOMPARE(ReadAll(name), Text(second));
    }

    // A file replaced by one that is no stage, cannot be read, or reads only
    // in part is read again as Open reads it: what cannot be read leaves the
    // stage as it was, and the person is told.
    void aHostileReplacementIsReadAsOpenReadsIt_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("binary garbage") << 0 << QStringLiteral("ステージのファイルではありません");
        QTest::newRow("a stage and 8 MB more") << 1 << QStringLiteral("（481 行目）");
        QTest::newRow("FIFO") << 2 << QStringLiteral("読み込めませんでした");
        QTest::newRow("no read permission") << 3 << QStringLiteral("読み込めませんでした");
    }
    void aHostileReplacementIsReadAsOpenReadsIt() {
        QFETCH(int, kind);
        QFETCH(QString, said);
        const QString name = path(QStringLiteral("stage.DAT"));
        const QString beside = name + QStringLiteral(".new");
        const BrickTable first = StageWithBrick(25, 0x000000FF),
                         second = StageWithBrick(30, 0x00FF0000);
        QVERIFY(WriteBytes(name, Text(first)));
        QVERIFY(w->OpenStage(name));
        MessageCatcher catcher;
        std::optional<OwnerPermissions> owner;
        switch (kind) {
        case 0: {
            QVERIFY(writtenElsewhere(name, NoiseWithoutDigits(64 * 1024)));
            break;
        }
        case 1:
            QVERIFY(writtenElsewhere(name, Text(second) + QByteArray(8 << 20, '\0')));
            break;
        case 2:
            QCOMPARE(::mkfifo(Native(beside).constData(), 0600), 0);
            QCOMPARE(std::rename(Native(beside).constData(), Native(name).constData()), 0);
            break;
        default:
            owner.emplace();
            if (!OwnerPermissions::Works(dir->path()))
                QSKIP("running as root, and permission checks cannot be turned on for this "
                      "thread: a file without read permission does not stop root");
            QVERIFY(writtenElsewhere(name, Text(second), 0));
            break;
        }
        QTRY_COMPARE(catcher.texts.size(), 1);
        QVERIFY2(catcher.texts[0].contains(said), qPrintable(catcher.texts[0]));
        QCOMPARE(w->brickTable(), kind == 1 ? second : first);
        QCOMPARE(w->CurrentPath(), name);
        QVERIFY(!modified());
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
