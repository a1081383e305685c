/*
 * Drives the editor window's file commands through a fixture that scripts dialog answers, records
 * each dialog shown and catches message boxes, then checks the window's path, brick table, canvas
 * and the bytes on disk. Each test starts from a freshly opened editor and has its working
 * directory restored afterwards. Superscription_Click writes to the current path and asks for a
 * name only when there is none, save_Click asks every time, and open_Click asks starting from the
 * last name. The last two tests drive the real Qt file dialog through timers that act once its
 * modal loop is running.
 */
#include "Dovrane.h"
#include "EditorFixture.h"
#include "FaultStaging.h"
#include "Fonts.h"
#include "Module1.h"
#include "StageFile.h"
#include "UiTest.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <memory>

#include <sys/stat.h>

using namespace dovrane;
using namespace dovrane::test;
using Result = CommonDialog::Result;

namespace {} // namespace

class TestFileCommands : public QObject, protected EditorFixture {
    Q_OBJECT

    QString savedCwd;

    // Clicks the left button on the canvas at (x, y); in these tests a click fills the 30-by-10
    // cell under the point with the current brush.
    void place(double x, double y) { Press(CanvasOf(w), Qt::LeftButton, x, y); }
    // Formats the live brick table the way a saved file should hold it, so file contents can be
    // compared byte for byte.
    QByteArray stageText() const {
        const std::string text = FormatStage(w->brickTable());
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }

  private slots:
    void initTestCase() {
        RegisterFontSubstitutions();
        // Tests change the working directory, and cleanup restores this path so each test starts
        // in the same folder.
        savedCwd = QDir::currentPath();
    }

    void init() { QVERIFY(OpenEditor()); }

    void cleanup() {
        // The directory is restored even when a test's comparison failed partway, so the next test
        // is not affected.
        QDir::setCurrent(savedCwd);
        CloseEditor();
    }

    void saveWithoutANameAsksForOne() {
        w->Superscription_Click(); // cancelled
        QCOMPARE(ScriptedDialog::shown.size(), std::size_t(1));
        const auto& shown = ScriptedDialog::shown[0];
        QCOMPARE(shown.kind, QStringLiteral("save"));
        QCOMPARE(shown.title, QStringLiteral("ファイルを保存"));
        QVERIFY(shown.cancelError);
        QCOMPARE(shown.fileName, QString());
        QCOMPARE(shown.filter, QStringLiteral("データファイル(*.DAT)|*.DAT"));
        // The initial folder is the working directory plus "/data/", joined by plain
        // concatenation, as the "//data/" case further down shows.
        QCOMPARE(shown.initDir, QDir::currentPath() + QStringLiteral("/data/"));
        QVERIFY(w->CurrentPath().isEmpty());

        answer(Result::Confirmed, QString()); // an empty name ends the command too
        w->Superscription_Click();
        QCOMPARE(ScriptedDialog::shown.size(), std::size_t(2));
        QVERIFY(w->CurrentPath().isEmpty());
        // Neither attempt may leave a file in the temporary folder.
        QVERIFY(QDir(dir->path()).isEmpty());
    }

    void saveAsThenSaveWritesBackWithoutADialog() {
        place(45, 23);
        const QString name = path(QStringLiteral("stage")); // no extension is added
        answer(Result::Confirmed, name);
        w->Superscription_Click();
        QCOMPARE(w->CurrentPath(), name);
        QCOMPARE(ReadAll(name), stageText());
        // The file has one CRLF-terminated line per grid cell, empty cells included: 12 columns of
        // 30 pixels by 40 rows of 10 pixels on the 360-by-400 canvas gives 480 lines.
        QCOMPARE(ReadAll(name).count("\r\n"), 480);

        place(95, 37);
        w->Superscription_Click();
        // The second Superscription_Click reuses the stored path, so the dialog count stays at
        // one.
        QCOMPARE(ScriptedDialog::shown.size(), std::size_t(1));
        QCOMPARE(ReadAll(name), stageText());
        // The row for the click at (95, 37) ends with 90,30, the top-left corner of the 30-by-10
        // cell that holds that point.
        QVERIFY(ReadAll(name).contains("2,16777215,10,30,90,30\r\n"));
        // Only the named file exists afterwards, so writing leaves no backup or temporary file
        // beside it.
        QCOMPARE(
            QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("stage")});
    }

    void openStartsWithTheLastNameAndSaveAsWithNone() {
        const QString a = path(QStringLiteral("a.DAT"));
        answer(Result::Confirmed, a);
        w->save_Click();
        w->open_Click(); // cancelled
        w->save_Click(); // cancelled
        // Three dialogs were shown: the Save As that set the path, then the cancelled Open and the
        // cancelled Save As.
        QCOMPARE(ScriptedDialog::shown.size(), std::size_t(3));
        QCOMPARE(ScriptedDialog::shown[1].kind, QStringLiteral("open"));
        QCOMPARE(ScriptedDialog::shown[1].title, QStringLiteral("ファイルを開く"));
        // Open starts from the last saved name, while the second Save As at index 2 starts with no
        // name.
        QCOMPARE(ScriptedDialog::shown[1].fileName, a);
        QCOMPARE(ScriptedDialog::shown[1].filter, QStringLiteral("データファイル(*.DAT)|*.DAT"));
        QVERIFY(ScriptedDialog::shown[1].cancelError);
        QCOMPARE(ScriptedDialog::shown[2].fileName, QString());
        QCOMPARE(w->CurrentPath(), a);
    }

    void aCancelledOrNamelessOpenChangesNothing() {
        w->grid_Click();
        place(5, 5);
        // The stage is given a path that does not exist, to show that a failed open keeps the path
        // rather than clearing it.
        SetPath(w, QStringLiteral("/somewhere/else.DAT"));
        tick();
        const QImage before = CanvasOf(w)->Image();
        const BrickTable table = w->brickTable();
        // Two answers are queued: the first open is cancelled and the second confirms an empty
        // name, and both must leave table, canvas and path alone.
        answer(Result::Cancelled);
        answer(Result::Confirmed, QString());
        w->open_Click();
        w->open_Click();
        QCOMPARE(w->brickTable(), table);
        QCOMPARE(CanvasOf(w)->Image(), before);
        QCOMPARE(w->CurrentPath(), QStringLiteral("/somewhere/else.DAT"));
    }

    void aSavedStageOpensBackExactly() {
        // A distinctive brush lets the reopened drawing be told apart from the default one.
        Module1::SetBrush({0x00123456, 17});
        for (int i = 0; i < 480; i += 7)
            place((i % 12) * 30 + 3, (i / 12) * 10 + 3);
        const BrickTable saved = w->brickTable();
        const QString name = path(QStringLiteral("full.DAT"));
        answer(Result::Confirmed, name);
        w->save_Click();

        w->Alldelate_Click();
        // The document is replaced with a table that holds only a brick in slot 480, outside the
        // cells a file covers, to show what Open leaves there.
        BrickTable withSpare{};
        withSpare[480] = Brick{300, 395, 3, 4, 5, 6};
        DocumentOf(w)->Replace(withSpare, w->CurrentPath());
        answer(Result::Confirmed, name);
        w->open_Click();
        QCOMPARE(w->CurrentPath(), name);
        // Comparing cell by cell makes a mismatch name its slot.
        for (int k = 0; k < GridCellCount; ++k)
            QCOMPARE(w->brickTable()[static_cast<std::size_t>(k)],
                     saved[static_cast<std::size_t>(k)]);
        QCOMPARE(w->brickTable()[480],
                 (Brick{300, 395, 3, 4, 5, 6})); // Open clears slots 0..479 only
        tick();
        // Cell (0, 0) was filled first, and its interior, inset by one pixel, must be drawn again
        // in the brush colour after reopening.
        QVERIFY(BoxIs(CanvasOf(w), 1, 1, 29, 9, 0x00123456));
    }

    void openingAMissingNameStartsANewStageSilently() {
        place(5, 5);
        const QString name = path(QStringLiteral("new.DAT"));
        answer(Result::Confirmed, name);
        MessageCatcher catcher;
        w->open_Click();
        QCOMPARE(w->CurrentPath(), name);
        // A missing file is treated as a new empty stage named after it, with no message and no
        // file created until a save.
        QCOMPARE(w->brickTable(), BrickTable{});
        QVERIFY(BoxIs(CanvasOf(w), 0, 0, 360, 400, Dovrane::CanvasBackColor));
        QVERIFY(catcher.texts.isEmpty());
        QVERIFY(!QFile::exists(name));
    }

    void openingAnUnreadableFileChangesNothingAndSaysSo() {
        const QString fifo = path(QStringLiteral("pipe.DAT"));
        // A named pipe and the folder itself both exist but cannot be read as a stage, and each
        // open must fail without changing anything.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString earlier = path(QStringLiteral("earlier.DAT"));
        place(5, 5);
        answer(Result::Confirmed, earlier);
        w->save_Click();
        tick();
        const BrickTable table = w->brickTable();
        const QImage canvas = CanvasOf(w)->Image();
        for (const QString& name : {dir->path(), fifo}) {
            answer(Result::Confirmed, name);
            MessageCatcher catcher;
            w->open_Click();
            QCOMPARE(w->CurrentPath(), earlier);
            QCOMPARE(w->brickTable(), table);
            QCOMPARE(CanvasOf(w)->Image(), canvas);
            QCOMPARE(catcher.texts.size(), 1);
            QVERIFY(catcher.texts[0].contains(QStringLiteral("読み込めませんでした")));
            // The message names the file with the platform's native separators.
            QVERIFY(catcher.texts[0].contains(QDir::toNativeSeparators(name)));
        }
        // The next Save goes to the stage's own file, not to what failed to open.
        w->Superscription_Click();
        QCOMPARE(ReadAll(earlier), stageText());
    }

    void aFailingDialogGoesOnWithTheNameItHolds() {
        const QString a = path(QStringLiteral("a.DAT"));
        place(5, 5);
        answer(Result::Confirmed, a);
        w->save_Click();
        // The stage is cleared so that only a successful load can bring the brick back.
        w->Alldelate_Click();
        // The dialog reports a failure instead of a cancel or a name.
        answer(Result::Failed);
        w->open_Click(); // goes on with "a.DAT", which the control still holds
        // The brick placed before saving has come back, so the open read a.DAT.
        QCOMPARE(w->brickTable()[0].Hardness, std::uint8_t(2));
    }

    void initialFolderFollowsTheCurrentDirectory() {
        // The first dialog opens with the temporary folder as working directory and the second
        // with the root.
        QVERIFY(QDir::setCurrent(dir->path()));
        w->open_Click();
        QVERIFY(QDir::setCurrent(QStringLiteral("/")));
        w->save_Click();
        QCOMPARE(ScriptedDialog::shown[0].initDir, QDir(dir->path()).canonicalPath() + "/data/");
        // With "/" as working directory the plain concatenation gives "//data/".
        QCOMPARE(ScriptedDialog::shown[1].initDir, QStringLiteral("//data/"));
        QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("data")))); // neither made nor needed
    }

    // Three unwritable targets are each tried through Save with a preset path and through Save As,
    // six rows in all.
    void failedSavesAreReportedAndLoseNothing_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("saveAs");
        for (bool saveAs : {false, true}) {
            const char* how = saveAs ? "save as" : "save";
            QTest::addRow("%s: read-only file", how) << QStringLiteral("ro.DAT") << saveAs;
            QTest::addRow("%s: missing folder", how) << QStringLiteral("gone/x.DAT") << saveAs;
            QTest::addRow("%s: folder as the name", how) << QStringLiteral("folder") << saveAs;
        }
    }
    void failedSavesAreReportedAndLoseNothing() {
        QFETCH(QString, target);
        QFETCH(bool, saveAs);
        { std::ofstream(QFile::encodeName(path(QStringLiteral("ro.DAT"))).constData()) << "old"; }
        ::chmod(QFile::encodeName(path(QStringLiteral("ro.DAT"))).constData(), 0444);
        // This folder is the third target; "gone/x.DAT" fails because gone is never created.
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("folder")));
        const QString name = path(target);
        place(5, 5);
        const BrickTable table = w->brickTable();

        MessageCatcher catcher;
        if (saveAs) {
            answer(Result::Confirmed, name);
            w->save_Click();
            // The stage keeps the name it had, so that Save does not try
            // the failed name again.
            QCOMPARE(w->CurrentPath(), QString());
        } else {
            SetPath(w, name);
            w->Superscription_Click();
            // Save with a preset path goes straight to writing with no dialog, and it keeps the
            // path even though the write failed.
            QCOMPARE(ScriptedDialog::shown.size(), std::size_t(0));
            QCOMPARE(w->CurrentPath(), name);
        }
        QCOMPARE(catcher.texts.size(), 1);
        QVERIFY(catcher.texts[0].contains(QStringLiteral("保存できませんでした")));
        QVERIFY(catcher.texts[0].contains(QDir::toNativeSeparators(name)));
        QCOMPARE(w->brickTable(), table);
        // The read-only file still holds its old bytes, and only the two prepared entries exist,
        // so a failed write leaves no partial file.
        QCOMPARE(ReadAll(path(QStringLiteral("ro.DAT"))), QByteArray("old"));
        QCOMPARE(
            QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{QStringLiteral("folder"), QStringLiteral("ro.DAT")}));
        // A failed save must not close the window.
        QVERIFY(w->isVisible());
    }

    // The real Qt dialog: the filter, the initial folder and a typed name.
    void qtFileDialogReturnsTheTypedName() {
        // Files in the initial folder let the test see which names the filter lets through.
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("data")));
        std::ofstream(QFile::encodeName(path(QStringLiteral("data/lower.dat"))).constData()) << "";
        std::ofstream(QFile::encodeName(path(QStringLiteral("data/other.txt"))).constData()) << "";
        QtCommonDialog dialog(w.get());
        dialog.DialogTitle = QStringLiteral("ファイルを保存");
        dialog.InitDir = path(QStringLiteral("data/"));
        // The text before the bar becomes the Qt dialog's name filter, as checked below.
        dialog.Filter = QStringLiteral("データファイル(*.DAT)|*.DAT");

        QStringList seenFilters, seenTitle;
        bool offersLowerCase = false, hidesOther = false;
        // A zero-delay timer fires once the dialog's modal loop is running, so the dialog can be
        // found and driven.
        QTimer::singleShot(0, [&] {
            auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(fd);
            seenFilters = fd->nameFilters();
            seenTitle << fd->windowTitle();
            auto* view = fd->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            // The file list fills asynchronously, so the test waits until it has rows before
            // reading names.
            QTRY_VERIFY(view && view->model()->rowCount(view->rootIndex()) > 0);
            QStringList names;
            for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r)
                names << view->model()->index(r, 0, view->rootIndex()).data().toString();
            // lower.dat is listed although the filter says *.DAT, so matching ignores case.
            offersLowerCase = names.contains(QStringLiteral("lower.dat"));
            hidesOther = !names.contains(QStringLiteral("other.txt"));
            auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->clear();
            edit->insert(QStringLiteral("新しい")); // QTest types Latin-1 only
            QTest::keyClicks(edit, QStringLiteral(" stage"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QCOMPARE(dialog.ShowSave(), Result::Confirmed);
        // The typed name is joined to the initial folder with no extension added.
        QCOMPARE(dialog.FileName,
                 QDir(path(QStringLiteral("data"))).filePath(QStringLiteral("新しい stage")));
        QCOMPARE(seenFilters, QStringList{QStringLiteral("データファイル(*.DAT)")});
        QCOMPARE(seenTitle, QStringList{QStringLiteral("ファイルを保存")});
        QVERIFY(offersLowerCase);
        QVERIFY(hidesOther);

        // Closing the open dialog must come back as a cancel.
        QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
        QCOMPARE(dialog.ShowOpen(), Result::Cancelled);
    }

    // The real dialog's question before it replaces a file shows the file's
    // name as it is, in Qt's words; No goes back to the dialog.
    void qtFileDialogAsksBeforeReplacingInPlainText() {
        // A name with HTML tags shows whether the question renders the name as markup or shows it
        // literally.
        const QString name = QStringLiteral("<b>x<b>.DAT");
        std::ofstream(QFile::encodeName(path(name)).constData()) << "";
        QtCommonDialog dialog(w.get());
        dialog.DialogTitle = QStringLiteral("ファイルを保存");
        dialog.InitDir = dir->path();
        dialog.Filter = QStringLiteral("データファイル(*.DAT)|*.DAT");
        QString asked;
        Qt::TextFormat format = Qt::RichText;
        bool backInTheDialog = false;
        QTimer::singleShot(0, [&] {
            auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(fd);
            auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            // This timer is queued before Return is pressed, so it runs once the replace
            // question's own modal loop starts.
            QTimer::singleShot(0, [&, fd] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                asked = box->text();
                format = box->textFormat();
                box->button(QMessageBox::No)->click();
                // After No, the file dialog should be the active modal widget again, and reject
                // then ends ShowSave with a cancel.
                QTimer::singleShot(0, [&, fd] {
                    backInTheDialog = QApplication::activeModalWidget() == fd;
                    fd->reject();
                });
            });
            edit->setText(name);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QCOMPARE(dialog.ShowSave(), Result::Cancelled);
        QVERIFY2(asked.startsWith(name), qPrintable(asked));
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(backInTheDialog);
    }
};

// QTEST_MAIN builds a full application, which the widget-based editor and the real dialogs need.
QTEST_MAIN(TestFileCommands)
#include "test_filecommands.moc"
